#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

/** A minimal LV2 host around one plug-in instance, for testing and measuring
    how its state travels: it gives the instance a saved document the way the
    plug-in's LV2 wrapper keeps it (one string property), captures the
    instance's state as a host does on save, writes it to a state folder and
    reads it back. The features are the few the plug-in requires: URID map
    and unmap, options (the block length) and bounded block length. */
class Lv2StateHost
{
public:
    /** Loads the plug-in with this URI from the LV2 path `searchPath` (a
        colon-separated list of folders) and makes an instance of it. */
    Lv2StateHost (const std::string& searchPath, const std::string& pluginUri);
    ~Lv2StateHost();

    Lv2StateHost (const Lv2StateHost&) = delete;
    Lv2StateHost& operator= (const Lv2StateHost&) = delete;

    /** Empty when the plug-in was loaded, otherwise what went wrong. */
    const std::string& getError() const noexcept { return error; }

    /** Hands the instance `value` as the property `propertyUri` of type
        `typeUri` (an atom string unless told) through its state interface,
        as a host does when it opens a project; the instance's answer. A
        string's size counts a terminating zero, as an atom string's does. */
    LV2_State_Status restoreProperty (const std::string& propertyUri, const std::string& value,
                                      const std::string& typeUri = "http://lv2plug.in/ns/ext/atom#String");

    struct Property
    {
        std::string type;
        std::string value;   // the bytes stored, a string's terminating zero included
        std::uint32_t flags = 0;
    };

    /** What the instance stores through its state interface, by property URI. */
    std::map<std::string, Property> storeProperties();

    /** The instance's state as a host captures it when it saves; the caller frees it. */
    LilvState* capture();

    /** Writes a captured state to `folder`/state.ttl. */
    bool save (const LilvState* state, const std::string& folder);

    /** Reads `folder`/state.ttl and restores it into the instance. */
    bool load (const std::string& folder);

    /** The state as the Turtle text a host writes. */
    std::string toTurtle (const LilvState* state);

private:
    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri);
    static const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid);
    static LV2_State_Status storeProperty (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                           std::uint32_t type, std::uint32_t flags);
    static const void* retrieveProperty (LV2_State_Handle handle, std::uint32_t key, std::size_t* size,
                                         std::uint32_t* type, std::uint32_t* flags);

    LV2_URID map (const std::string& uri);

    std::unordered_map<std::string, LV2_URID> uridsByUri;
    std::vector<std::string> urisByUrid { std::string() };

    LV2_URID_Map mapFeatureData { this, mapUri };
    LV2_URID_Unmap unmapFeatureData { this, unmapUri };
    std::int32_t blockLength = 512;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::string pluginUri;
    std::string error;

    LV2_URID pendingKey = 0;
    LV2_URID pendingType = 0;
    const std::string* pendingValue = nullptr;
    std::map<std::string, Property>* storedProperties = nullptr;
};
