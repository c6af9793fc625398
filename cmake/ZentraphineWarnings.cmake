# Warnings for the project's own targets (not for JUCE's sources).
add_library(zen_warnings INTERFACE)
target_compile_options(zen_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
