# SPDX-License-Identifier: GPL-2.0-or-later
# What every fuzzer's own CMake project shares (see Fuzzing.cmake, which configures them):
# the language, the intro's source tree and warnings as the parent build passes them, and
# libFuzzer with the address and undefined-behaviour sanitizers.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

set(INTRO_SOURCE_DIR "" CACHE PATH "The intro's source tree")
set(INTRO_FUZZ_WARNING_FLAGS "" CACHE STRING "Warning options of the parent build")

# intro_add_fuzzer_executable(name sources...): the fuzzer and the intro's sources it tests,
# which include their headers from the intro's src/.
function(intro_add_fuzzer_executable name)
    add_executable(${name} ${ARGN})
    target_include_directories(${name} PRIVATE ${INTRO_SOURCE_DIR}/src)
    separate_arguments(warning_flags UNIX_COMMAND "${INTRO_FUZZ_WARNING_FLAGS}")
    target_compile_options(${name} PRIVATE -g -O1 -fno-omit-frame-pointer
                           -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
                           ${warning_flags})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
