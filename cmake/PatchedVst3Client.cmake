# The VST3 wrapper the bundle is built with: JUCE's juce_audio_plugin_client
# module as installed (JUCE_MODULES_DIR), copied into the build folder and
# patched there with cmake/patches/juce_vst3_wrapper.patch. JUCE's own target
# for the VST3 wrapper sources (juce_audio_plugin_client_VST3, which
# juce_add_plugin links into the VST3 target) is pointed at the copy, so the
# bundle compiles the patched wrapper and nothing else changes. The copy is
# made again whenever the patch or the installed wrapper changes; a patch that
# does not apply exactly stops the configuration.

function(zen_use_patched_vst3_client)
    set(module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(wrapper "VST3/juce_VST3_Wrapper.cpp")
    set(patch_file "${CMAKE_SOURCE_DIR}/cmake/patches/juce_vst3_wrapper.patch")
    set(root "${CMAKE_BINARY_DIR}/juce_patched")
    set(copy "${root}/juce_audio_plugin_client")

    if(NOT TARGET juce_audio_plugin_client_VST3)
        message(FATAL_ERROR "JUCE defines no juce_audio_plugin_client_VST3 target to patch")
    endif()
    if(NOT EXISTS "${module}/${wrapper}")
        message(FATAL_ERROR "No VST3 wrapper at ${module}/${wrapper}")
    endif()

    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}" "${module}/${wrapper}")

    file(SHA256 "${patch_file}" patch_hash)
    file(SHA256 "${module}/${wrapper}" wrapper_hash)
    set(stamp_text "${module}\n${wrapper_hash}\n${patch_hash}\n")
    set(stamp "${root}/patched.stamp")

    set(current_stamp "")
    if(EXISTS "${stamp}" AND EXISTS "${copy}/${wrapper}")
        file(READ "${stamp}" current_stamp)
    endif()

    if(NOT current_stamp STREQUAL stamp_text)
        find_program(ZEN_PATCH_PROGRAM patch)
        if(NOT ZEN_PATCH_PROGRAM)
            message(FATAL_ERROR "The VST3 wrapper is patched at build time: install 'patch'")
        endif()

        file(REMOVE_RECURSE "${root}")
        file(MAKE_DIRECTORY "${root}")
        file(COPY "${module}" DESTINATION "${root}")

        # The installed wrapper has CRLF line endings; the patch is kept with LF.
        file(READ "${copy}/${wrapper}" wrapper_text)
        string(REPLACE "\r\n" "\n" wrapper_text "${wrapper_text}")
        file(WRITE "${copy}/${wrapper}" "${wrapper_text}")

        execute_process(
            COMMAND "${ZEN_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                    -d "${copy}" -i "${patch_file}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            file(REMOVE_RECURSE "${root}")
            message(FATAL_ERROR "cmake/patches/juce_vst3_wrapper.patch does not apply to ${module}/${wrapper} "
                                "(JUCE ${JUCE_VERSION}):\n${patch_output}")
        endif()
        file(WRITE "${stamp}" "${stamp_text}")
        message(STATUS "VST3 wrapper: patched copy of ${module} in ${copy}")
    endif()

    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY
        INTERFACE_SOURCES "${copy}/juce_audio_plugin_client_VST3.cpp")
endfunction()
