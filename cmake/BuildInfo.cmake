# SPDX-License-Identifier: GPL-2.0-or-later
# The project's names, version and copyright in one place: the programs' --version, their
# manual pages and the package all take them from here.
set(INTRO_PROGRAM iron-vanguards)
set(CAPTURE_PROGRAM iron-vanguards-capture)
set(SERVE_PROGRAM iron-vanguards-serve)
set(INTRO_COPYRIGHT_YEARS 2026)
set(INTRO_COPYRIGHT_HOLDER "The Iron Vanguards intro authors")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_info.h.in
               ${PROJECT_BINARY_DIR}/generated/build_info.h @ONLY)
add_library(intro_build_info INTERFACE)
target_include_directories(intro_build_info INTERFACE ${PROJECT_BINARY_DIR}/generated)
