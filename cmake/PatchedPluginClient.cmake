# The VST3 and LV2 wrappers the bundles are built with: JUCE's
# juce_audio_plugin_client module as installed (JUCE_MODULES_DIR), copied once
# into the build folder, where each format's wrapper file is patched with its
# patch from cmake/patches/. JUCE's own target for a format's wrapper sources
# (juce_audio_plugin_client_VST3, juce_audio_plugin_client_LV2, which
# juce_add_plugin links into that format's target) is pointed at the copy, so
# each bundle compiles its patched wrapper and nothing else changes. The copy
# is made again whenever a patch or an installed wrapper changes; a patch that
# does not apply exactly stops the configuration.

# Each format patched: its name, its wrapper inside the module, its patch.
set(ZEN_PATCHED_WRAPPERS
    "VST3|VST3/juce_VST3_Wrapper.cpp|juce_vst3_wrapper.patch"
    "LV2|LV2/juce_LV2_Client.cpp|juce_lv2_client.patch")

function(zen_use_patched_plugin_client)
    set(module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(root "${CMAKE_BINARY_DIR}/juce_patched")
    set(copy "${root}/juce_audio_plugin_client")

    set(stamp_text "${module}\n")
    foreach(entry ${ZEN_PATCHED_WRAPPERS})
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 format)
        list(GET fields 1 wrapper)
        list(GET fields 2 patch_name)
        set(patch_file "${CMAKE_SOURCE_DIR}/cmake/patches/${patch_name}")
        if(NOT TARGET juce_audio_plugin_client_${format})
            message(FATAL_ERROR "JUCE defines no juce_audio_plugin_client_${format} target to patch")
        endif()
        if(NOT EXISTS "${module}/${wrapper}")
            message(FATAL_ERROR "No ${format} wrapper at ${module}/${wrapper}")
        endif()
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}" "${module}/${wrapper}")
        file(SHA256 "${patch_file}" patch_hash)
        file(SHA256 "${module}/${wrapper}" wrapper_hash)
        string(APPEND stamp_text "${wrapper} ${wrapper_hash} ${patch_hash}\n")
    endforeach()
    set(stamp "${root}/patched.stamp")

    set(current_stamp "")
    if(EXISTS "${stamp}")
        file(READ "${stamp}" current_stamp)
    endif()

    if(NOT current_stamp STREQUAL stamp_text)
        find_program(ZEN_PATCH_PROGRAM patch)
        if(NOT ZEN_PATCH_PROGRAM)
            message(FATAL_ERROR "The plug-in wrappers are patched at build time: install 'patch'")
        endif()

        file(REMOVE_RECURSE "${root}")
        file(MAKE_DIRECTORY "${root}")
        file(COPY "${module}" DESTINATION "${root}")

        foreach(entry ${ZEN_PATCHED_WRAPPERS})
            string(REPLACE "|" ";" fields "${entry}")
            list(GET fields 1 wrapper)
            list(GET fields 2 patch_name)

            # The installed wrappers have CRLF line endings; the patches are kept with LF.
            file(READ "${copy}/${wrapper}" wrapper_text)
            string(REPLACE "\r\n" "\n" wrapper_text "${wrapper_text}")
            file(WRITE "${copy}/${wrapper}" "${wrapper_text}")

            execute_process(
                COMMAND "${ZEN_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                        -d "${copy}" -i "${CMAKE_SOURCE_DIR}/cmake/patches/${patch_name}"
                RESULT_VARIABLE patch_result
                OUTPUT_VARIABLE patch_output
                ERROR_VARIABLE patch_output)
            if(NOT patch_result EQUAL 0)
                file(REMOVE_RECURSE "${root}")
                message(FATAL_ERROR "cmake/patches/${patch_name} does not apply to ${module}/${wrapper} "
                                    "(JUCE ${JUCE_VERSION}):\n${patch_output}")
            endif()
        endforeach()
        file(WRITE "${stamp}" "${stamp_text}")
        message(STATUS "Plug-in wrappers: patched copy of ${module} in ${copy}")
    endif()

    foreach(entry ${ZEN_PATCHED_WRAPPERS})
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 format)
        set_property(TARGET juce_audio_plugin_client_${format} PROPERTY
            INTERFACE_SOURCES "${copy}/juce_audio_plugin_client_${format}.cpp")
    endforeach()
endfunction()
