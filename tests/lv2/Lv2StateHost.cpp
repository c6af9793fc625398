#include "Lv2StateHost.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cstdlib>

Lv2StateHost::Lv2StateHost (const std::string& searchPath, const std::string& uri) : pluginUri (uri)
{
    // lilv reads LV2_PATH when the world loads everything; the user's own
    // plug-in folders stay out of the measurement.
    setenv ("LV2_PATH", searchPath.c_str(), 1);
    world = lilv_world_new();
    lilv_world_load_all (world);

    auto* uriNode = lilv_new_uri (world, pluginUri.c_str());
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    lilv_node_free (uriNode);
    if (plugin == nullptr)
    {
        error = "no plug-in " + pluginUri + " on " + searchPath;
        return;
    }

    options = {
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (blockLength), map (LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (blockLength), map (LV2_ATOM__Int), &blockLength },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    featureStorage = {
        { LV2_URID__map, &mapFeatureData },
        { LV2_URID__unmap, &unmapFeatureData },
        { LV2_OPTIONS__options, options.data() },
        { LV2_BUF_SIZE__boundedBlockLength, nullptr },
    };
    for (auto& feature : featureStorage)
        features.push_back (&feature);
    features.push_back (nullptr);

    instance = lilv_plugin_instantiate (plugin, 48000.0, features.data());
    if (instance == nullptr)
        error = "the plug-in could not be instantiated";
}

Lv2StateHost::~Lv2StateHost()
{
    if (instance != nullptr)
        lilv_instance_free (instance);
    lilv_world_free (world);
}

LV2_URID Lv2StateHost::map (const std::string& uri)
{
    const auto found = uridsByUri.find (uri);
    if (found != uridsByUri.end())
        return found->second;
    const auto urid = static_cast<LV2_URID> (urisByUrid.size());
    urisByUrid.push_back (uri);
    uridsByUri.emplace (uri, urid);
    return urid;
}

LV2_URID Lv2StateHost::mapUri (LV2_URID_Map_Handle handle, const char* uri)
{
    return static_cast<Lv2StateHost*> (handle)->map (uri);
}

const char* Lv2StateHost::unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    const auto& uris = static_cast<Lv2StateHost*> (handle)->urisByUrid;
    return urid > 0 && urid < uris.size() ? uris[urid].c_str() : nullptr;
}

const void* Lv2StateHost::retrieveProperty (LV2_State_Handle handle, std::uint32_t key, std::size_t* size,
                                            std::uint32_t* type, std::uint32_t* flags)
{
    auto& host = *static_cast<Lv2StateHost*> (handle);
    if (key != host.pendingKey || host.pendingValue == nullptr)
        return nullptr;
    *size = host.pendingValue->size() + 1;   // c_str() has the terminating zero
    *type = host.pendingType;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return host.pendingValue->c_str();
}

LV2_State_Status Lv2StateHost::storeProperty (LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                              std::uint32_t type, std::uint32_t flags)
{
    auto& host = *static_cast<Lv2StateHost*> (handle);
    const auto* keyUri = unmapUri (handle, key);
    const auto* typeUri = unmapUri (handle, type);
    if (host.storedProperties == nullptr || keyUri == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    (*host.storedProperties)[keyUri] = { typeUri != nullptr ? typeUri : "", std::string (static_cast<const char*> (value), size), flags };
    return LV2_STATE_SUCCESS;
}

LV2_State_Status Lv2StateHost::restoreProperty (const std::string& propertyUri, const std::string& value, const std::string& typeUri)
{
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return LV2_STATE_ERR_NO_FEATURE;
    pendingKey = map (propertyUri);
    pendingType = map (typeUri);
    pendingValue = &value;
    const auto status = state->restore (lilv_instance_get_handle (instance), retrieveProperty, this, 0, features.data());
    pendingValue = nullptr;
    return status;
}

std::map<std::string, Lv2StateHost::Property> Lv2StateHost::storeProperties()
{
    std::map<std::string, Property> properties;
    const auto* state = static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
    if (state == nullptr)
        return properties;
    storedProperties = &properties;
    state->save (lilv_instance_get_handle (instance), storeProperty, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    storedProperties = nullptr;
    return properties;
}

LilvState* Lv2StateHost::capture()
{
    return lilv_state_new_from_instance (plugin, instance, &mapFeatureData, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
}

bool Lv2StateHost::save (const LilvState* state, const std::string& folder)
{
    return lilv_state_save (world, &mapFeatureData, &unmapFeatureData, state, nullptr, folder.c_str(), "state.ttl") == 0;
}

bool Lv2StateHost::load (const std::string& folder)
{
    const auto path = folder + "/state.ttl";
    auto* state = lilv_state_new_from_file (world, &mapFeatureData, nullptr, path.c_str());
    if (state == nullptr)
        return false;
    lilv_state_restore (state, instance, nullptr, nullptr, 0, features.data());
    lilv_state_free (state);
    return true;
}

std::string Lv2StateHost::toTurtle (const LilvState* state)
{
    auto* text = lilv_state_to_string (world, &mapFeatureData, &unmapFeatureData, state, "urn:zentraphine:state", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    return result;
}
