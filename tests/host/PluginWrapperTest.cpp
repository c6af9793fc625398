// The plug-in's VST3 wrapper where hosts and validators push it: MIDI
// controller assignments asked for any channel and controller number, and a
// state save that runs out of memory or meets a stream that takes less than
// it is given. The first talks to the bundle through its factory, as a
// validator does; the others through the component a host holds.
#include "host/HostedPlugin.h"
#include "host/TestMulti.h"
#include "support/AllocationProbe.h"
#include "support/SineZones.h"

#include "engine/model/Multi.h"
#include "engine/model/Part.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <vector>

namespace
{
    using namespace HostTest;
    using namespace Steinberg;

    /** The bundle's own factory, from its shared object (already loaded, and
        entered, by the host instance the test keeps alive meanwhile). */
    class BundleFactory
    {
    public:
        explicit BundleFactory (const juce::File& bundle)
        {
            const auto objects = bundle.getChildFile ("Contents").getChildFile ("x86_64-linux").findChildFiles (juce::File::findFiles, false, "*.so");
            if (objects.isEmpty() || ! library.open (objects.getFirst().getFullPathName()))
                return;
            using GetFactory = IPluginFactory* (PLUGIN_API*)();
            if (auto* get = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory")))
                factory = get();
        }

        ~BundleFactory()
        {
            if (factory != nullptr)
                factory->release();
        }

        BundleFactory (const BundleFactory&) = delete;
        BundleFactory& operator= (const BundleFactory&) = delete;

        IPluginFactory* get() const noexcept { return factory; }

        /** The class id of the factory's first class of the category. */
        bool findClass (const char* category, TUID classId) const
        {
            for (int32 index = 0; index < factory->countClasses(); ++index)
            {
                PClassInfo info;
                if (factory->getClassInfo (index, &info) == kResultOk && std::strcmp (info.category, category) == 0)
                {
                    std::memcpy (classId, info.cid, sizeof (TUID));
                    return true;
                }
            }
            return false;
        }

        /** A new instance of the class, queried for the interface; null when there is none. */
        template <typename Interface>
        Interface* create (const TUID classId) const
        {
            void* object = nullptr;
            return factory->createInstance (classId, Interface::iid, &object) == kResultOk ? static_cast<Interface*> (object) : nullptr;
        }

    private:
        juce::DynamicLibrary library;
        IPluginFactory* factory = nullptr;
    };

    template <typename Interface>
    Interface* queried (FUnknown* object)
    {
        void* result = nullptr;
        return object != nullptr && object->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
    }

    /** A host stream that takes at most `perWrite` bytes a call, and nothing
        once it holds `capacity`; `reportsCount` false leaves the count unset,
        as some hosts' streams do. */
    class StingyStream final : public IBStream
    {
    public:
        StingyStream (int32 perWriteIn, std::size_t capacityIn, bool reportsCountIn)
            : perWrite (perWriteIn), capacity (capacityIn), reportsCount (reportsCountIn) {}

        tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
        {
            if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            {
                addRef();
                *object = this;
                return kResultOk;
            }
            *object = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return ++references; }
        uint32 PLUGIN_API release() override { return --references; }

        tresult PLUGIN_API read (void*, int32, int32* numBytesRead) override
        {
            if (numBytesRead != nullptr)
                *numBytesRead = 0;
            return kResultFalse;
        }

        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            const auto room = capacity - std::min (capacity, bytes.size());
            const auto taken = static_cast<int32> (std::min<std::size_t> ({ static_cast<std::size_t> (std::max (numBytes, 0)),
                                                                            static_cast<std::size_t> (perWrite), room }));
            bytes.insert (bytes.end(), static_cast<const char*> (buffer), static_cast<const char*> (buffer) + taken);
            if (reportsCount && numBytesWritten != nullptr)
                *numBytesWritten = taken;
            return taken > 0 || numBytes == 0 ? kResultOk : kResultFalse;
        }

        tresult PLUGIN_API seek (int64, int32, int64*) override { return kResultFalse; }
        tresult PLUGIN_API tell (int64* position) override
        {
            *position = static_cast<int64> (bytes.size());
            return kResultOk;
        }

        std::vector<char> bytes;

    private:
        int32 perWrite;
        std::size_t capacity;
        bool reportsCount;
        uint32 references = 1;
    };

    std::vector<char> bytesOf (MemoryStream& stream)
    {
        return std::vector<char> (stream.getData(), stream.getData() + stream.getSize());
    }

    /** A hosted instance holding a few zones, the component the host holds and its state. */
    struct LoadedInstance
    {
        LoadedInstance()
        {
            instance = plugin.createInstanceOrFail (48000.0, 256);
            if (instance == nullptr)
                return;
            SamplerEngine::Multi multi;
            for (std::size_t part : { 0u, 3u, 15u })
                multi.getPart (part)->addZone (SineZones::makeZone ("zone " + std::to_string (part), 0, 127));
            const auto state = hostStateOf (multi);
            instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            component = static_cast<Vst::IComponent*> (instance->getPlatformSpecificData());
            MemoryStream whole;
            if (component != nullptr && component->getState (&whole) == kResultTrue)
                saved = bytesOf (whole);
        }

        HostedPlugin plugin;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        Vst::IComponent* component = nullptr;
        std::vector<char> saved;   // the component's state when memory does not run out
    };
}

TEST (PluginWrapper, AssignsControllersOnlyForChannelsAndControllerNumbersThatExist)
{
    HostedPlugin plugin;
    const auto keptLoaded = plugin.createInstanceOrFail (48000.0, 256);
    ASSERT_NE (keptLoaded, nullptr);

    // What a validator does: component and controller from the factory, connected.
    BundleFactory factory (plugin.getBundle());
    ASSERT_NE (factory.get(), nullptr);
    TUID componentId {};
    ASSERT_TRUE (factory.findClass (kVstAudioEffectClass, componentId));
    auto* component = factory.create<Vst::IComponent> (componentId);
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);
    TUID controllerId {};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    auto* controller = factory.create<Vst::IEditController> (controllerId);
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);
    auto* componentPoint = queried<Vst::IConnectionPoint> (component);
    auto* controllerPoint = queried<Vst::IConnectionPoint> (controller);
    ASSERT_NE (componentPoint, nullptr);
    ASSERT_NE (controllerPoint, nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    auto* mapping = queried<Vst::IMidiMapping> (controller);
    ASSERT_NE (mapping, nullptr);
    std::vector<int> controllerNumbers { -32768, -1, 130, 131, 255, 32767 };
    for (int number = 0; number < Vst::kCountCtrlNumber; ++number)
        controllerNumbers.push_back (number);

    std::set<Vst::ParamID> assigned;
    for (int channel = -1; channel <= 16; ++channel)
        for (const int controllerNumber : controllerNumbers)
        {
            SCOPED_TRACE ("channel " + std::to_string (channel) + ", controller " + std::to_string (controllerNumber));
            Vst::ParamID id = Vst::kNoParamId;
            const auto result = mapping->getMidiControllerAssignment (0, static_cast<int16> (channel), static_cast<Vst::CtrlNumber> (controllerNumber), id);
            const bool exists = channel >= 0 && channel < 16 && controllerNumber >= 0 && controllerNumber < Vst::kCountCtrlNumber;
            EXPECT_EQ (result, exists ? kResultTrue : kResultFalse);
            if (exists)
                EXPECT_TRUE (assigned.insert (id).second) << "parameter " << id << " assigned twice";
        }
    EXPECT_EQ (assigned.size(), 16u * static_cast<std::size_t> (Vst::kCountCtrlNumber));

    mapping->release();
    controllerPoint->disconnect (componentPoint);
    componentPoint->disconnect (controllerPoint);
    controllerPoint->release();
    componentPoint->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
}

TEST (PluginWrapper, ASaveThatRunsOutOfMemoryFailsAndWritesNothingRatherThanAnEmptyState)
{
    LoadedInstance loaded;
    ASSERT_GT (loaded.saved.size(), 4096u);

    // Every allocation of the save in turn is the first to fail: until all
    // succeed, the save fails without writing a byte; the processor's writer
    // giving no text must be among the failures.
    long failures = 0, emptyStates = 0;
    for (long allowed = 0;; ++allowed)
    {
        ASSERT_LT (allowed, 200000);
        MemoryStream stream;
        tresult result = kResultFalse;
        {
            const AllocationProbe::Failing failing (allowed);
            result = loaded.component->getState (&stream);
        }
        if (result == kResultTrue)
        {
            EXPECT_EQ (bytesOf (stream), loaded.saved);
            break;
        }
        SCOPED_TRACE ("allocations allowed: " + std::to_string (allowed));
        EXPECT_TRUE (result == kResultFalse || result == kOutOfMemory) << result;
        EXPECT_EQ (bytesOf (stream).size(), 0u);
        ++failures;
        emptyStates += result == kResultFalse ? 1 : 0;
    }
    EXPECT_GT (emptyStates, 0);
    EXPECT_GT (failures, emptyStates);   // and failures in the wrapper's own part
}

TEST (PluginWrapper, TheWholeStateReachesTheHostStreamOrTheSaveFails)
{
    LoadedInstance loaded;
    ASSERT_GT (loaded.saved.size(), 4096u);

    struct Case
    {
        const char* name;
        int32 perWrite;
        std::size_t capacity;
        bool reportsCount;
        bool saves;
    };
    const auto unlimited = std::numeric_limits<std::size_t>::max();
    for (const auto& c : { Case { "takes everything at once", std::numeric_limits<int32>::max(), unlimited, true, true },
                           Case { "takes 1000 bytes a write", 1000, unlimited, true, true },
                           Case { "takes one byte a write", 1, unlimited, true, true },
                           Case { "does not report counts", std::numeric_limits<int32>::max(), unlimited, false, true },
                           Case { "is full after 1000 bytes", 1000, 1000, true, false },
                           Case { "is full one byte short", std::numeric_limits<int32>::max(), loaded.saved.size() - 1, true, false } })
    {
        SCOPED_TRACE (c.name);
        StingyStream stream (c.perWrite, c.capacity, c.reportsCount);
        const auto result = loaded.component->getState (&stream);
        if (c.saves)
        {
            EXPECT_EQ (result, kResultTrue);
            EXPECT_EQ (stream.bytes, loaded.saved);
        }
        else
        {
            EXPECT_NE (result, kResultTrue);
        }
    }
}

TEST (PluginWrapper, TheBypassSurvivesASaveAndRestore)
{
    LoadedInstance loaded;
    ASSERT_NE (loaded.instance, nullptr);
    auto* bypass = loaded.instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    for (const float value : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (value);
        bypass->setValue (value);
        juce::MemoryBlock state;
        loaded.instance->getStateInformation (state);
        bypass->setValue (1.0f - value);
        loaded.instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
        EXPECT_EQ (bypass->getValue(), value);
    }
}
