#include "gui/framework/UIPage.h"

namespace SamplerGUI
{

UIPage::UIPage (EditorContext& editorContext) : context (editorContext)
{
}

UIPage::~UIPage() = default;

} // namespace SamplerGUI
