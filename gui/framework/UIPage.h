#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <set>

namespace SamplerGUI
{

class EditorContext;
class UISection;

/** A page of the editor: a plain component holding sections. Every section
    constructed with a page registers itself here, wherever it sits in the
    component tree, so the editor can bring all of them up to date. */
class UIPage : public juce::Component
{
public:
    explicit UIPage (EditorContext& context);
    ~UIPage() override;

    void paint (juce::Graphics&) override {}
    void resized() override {}

    /** The user selected another part. */
    virtual void partChanged (std::size_t partIndex) = 0;

    EditorContext& getContext() const noexcept { return context; }
    /** The registered sections, ordered by address. */
    const std::set<UISection*>& getSections() const noexcept { return sections; }

private:
    friend class UISection;
    void registerSection (UISection* section) { sections.insert (section); }
    void unregisterSection (UISection* section) { sections.erase (section); }

    EditorContext& context;
    std::set<UISection*> sections;

    JUCE_DECLARE_NON_COPYABLE (UIPage)
};

} // namespace SamplerGUI
