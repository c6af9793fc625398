# Warnings for the project's own targets (not for JUCE's sources).
option(ZEN_WARNINGS_AS_ERRORS "Make a warning in the project's own code an error (CI)" OFF)

add_library(zen_warnings INTERFACE)
target_compile_options(zen_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(ZEN_WARNINGS_AS_ERRORS)
    target_compile_options(zen_warnings INTERFACE -Werror)
endif()

# Every folder of the build below DIRECTORY, itself included.
function(zen_collect_directories directory result)
    set(found ${directory})
    get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(child ${children})
        zen_collect_directories(${child} below)
        list(APPEND found ${below})
    endforeach()
    set(${result} ${found} PARENT_SCOPE)
endfunction()

# JUCE (and the VST3 SDK inside it) is third-party code: its headers are
# included as system headers, so the compiler does not warn about them in the
# project's files, and the module sources that JUCE adds to the targets that
# use it are compiled without warnings. Called once, after every folder has
# been added, so that it reaches every target that uses JUCE.
function(zen_treat_juce_as_third_party)
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
    list(FILTER targets INCLUDE REGEX "^juce_")
    set(module_sources)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
        if(includes)
            set_property(TARGET ${target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${includes})
        endif()
        get_target_property(sources ${target} INTERFACE_SOURCES)
        if(sources)
            list(FILTER sources INCLUDE REGEX "\\.(c|cpp|mm)$")
            list(APPEND module_sources ${sources})
        endif()
    endforeach()
    # A target of the project that hands JUCE's folder on to its users (the
    # plug-in's shared code does) hands it on as a system folder too.
    zen_collect_directories(${CMAKE_SOURCE_DIR} directories)
    foreach(directory ${directories})
        get_property(own_targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${own_targets})
            get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
            if(includes AND JUCE_MODULES_DIR IN_LIST includes)
                set_property(TARGET ${target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${JUCE_MODULES_DIR})
            endif()
        endforeach()
    endforeach()
    if(module_sources)
        set_source_files_properties(${module_sources} DIRECTORY ${directories} PROPERTIES COMPILE_OPTIONS -w)
    endif()
endfunction()
