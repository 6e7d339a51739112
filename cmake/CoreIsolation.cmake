# SPDX-License-Identifier: GPL-2.0-or-later
# The core and the sound build without any platform: no clock, no SDL, no terminal
# interfaces, no files, threads or signals of the operating system. Each checked target
# links nothing but other checked targets, and neither its sources nor the headers beside
# them include a header of the platform. Checked once the whole project is configured, so
# that every target and every source it is given is known by then.

function(intro_check_core_isolation target)
    set_property(GLOBAL APPEND PROPERTY INTRO_ISOLATED_TARGETS ${target})
    get_property(deferred GLOBAL PROPERTY INTRO_ISOLATION_DEFERRED)
    if(NOT deferred)
        set_property(GLOBAL PROPERTY INTRO_ISOLATION_DEFERRED ON)
        cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _intro_check_isolated_targets)
    endif()
endfunction()

function(_intro_check_isolated_targets)
    get_property(isolated GLOBAL PROPERTY INTRO_ISOLATED_TARGETS)
    foreach(target IN LISTS isolated)
        _intro_check_one_isolated_target(${target} "${isolated}")
    endforeach()
endfunction()

function(_intro_check_one_isolated_target target isolated)
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(NOT linked)
        set(linked "")
    endif()
    foreach(library IN LISTS linked)
        if(NOT library IN_LIST isolated)
            message(FATAL_ERROR "${target} may link only the core's own libraries, "
                                "but links ${library}")
        endif()
    endforeach()

    # The target's sources, and every header in the folders they are in.
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(files "")
    set(folders "")
    foreach(source IN LISTS sources)
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE)
        list(APPEND files ${source})
        cmake_path(GET source PARENT_PATH folder)
        list(APPEND folders ${folder})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    foreach(folder IN LISTS folders)
        file(GLOB headers ${folder}/*.h)
        list(APPEND files ${headers})
    endforeach()
    list(REMOVE_DUPLICATES files)

    # Headers a core may not include, matched against the name inside <> or "".
    set(platform_headers "^(chrono|ctime|time\\.h|thread|csignal|signal\\.h|poll\\.h|fcntl\\.h"
                         "|unistd\\.h|sys/.*|termios\\.h|SDL.*)$")
    string(JOIN "" platform_headers ${platform_headers})
    foreach(file IN LISTS files)
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            if(NOT line MATCHES "include[ \t]*[<\"]([^>\"]+)[>\"]")
                continue()
            endif()
            set(header ${CMAKE_MATCH_1})
            if(header MATCHES "${platform_headers}")
                cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${PROJECT_SOURCE_DIR}
                           OUTPUT_VARIABLE shown)
                message(FATAL_ERROR "${shown}: <${header}> is the platform's, and ${target} may "
                                    "not use it")
            endif()
        endforeach()
    endforeach()
endfunction()
