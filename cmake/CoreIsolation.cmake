# SPDX-License-Identifier: GPL-2.0-or-later
# The core must build and link without any platform library: no SDL, no terminal
# interfaces, no sockets or threads of the operating system. Checked at configure time.
function(intro_check_core_isolation target)
    get_target_property(linked ${target} LINK_LIBRARIES)
    if(linked)
        message(FATAL_ERROR "${target} must link nothing, but links: ${linked}")
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    file(GLOB_RECURSE headers ${source_dir}/console/*.h ${source_dir}/driver/*.h
         ${source_dir}/tune/*.h ${source_dir}/opening/*.h ${source_dir}/pictures/*.h)
    foreach(file IN LISTS sources headers)
        if(NOT IS_ABSOLUTE ${file})
            set(file ${source_dir}/${file})
        endif()
        file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            if(line MATCHES "SDL|termios|unistd|sys/|signal\\.h|csignal|<thread>|<chrono>")
                message(FATAL_ERROR "${file}: the core may not use the platform: ${line}")
            endif()
        endforeach()
    endforeach()
endfunction()
