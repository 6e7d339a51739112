# SPDX-License-Identifier: GPL-2.0-or-later
# A libFuzzer target, built by clang in a build of its own (the project's compiler may be
# another) from the CMake project in source_dir, whose executable is named like the target.
# intro_add_fuzzer(name source_dir [DEPENDS targets...]) defines the target and sets
# ${name}_binary to the executable's path for the test that runs it.
find_program(INTRO_FUZZ_CXX NAMES clang++ clang++-14 REQUIRED)
include(ExternalProject)

function(intro_add_fuzzer name source_dir)
    cmake_parse_arguments(PARSE_ARGV 2 fuzzer "" "" "DEPENDS")
    set(binary_dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
    string(JOIN " " warnings ${INTRO_WARNINGS})
    ExternalProject_Add(${name}
        SOURCE_DIR ${source_dir}
        BINARY_DIR ${binary_dir}
        CMAKE_ARGS -DCMAKE_CXX_COMPILER=${INTRO_FUZZ_CXX} -DCMAKE_BUILD_TYPE=
                   -DINTRO_SOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DINTRO_FUZZ_WARNING_FLAGS=${warnings}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON
        BUILD_BYPRODUCTS ${binary_dir}/${name})
    if(fuzzer_DEPENDS)
        add_dependencies(${name} ${fuzzer_DEPENDS})
    endif()
    set(${name}_binary ${binary_dir}/${name} PARENT_SCOPE)
endfunction()
