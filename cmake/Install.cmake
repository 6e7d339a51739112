# SPDX-License-Identifier: GPL-2.0-or-later
# What `cmake --install` (and `make install`, and the package) puts where, in the standard
# directories: the programs, their manual pages (section 6, games), the desktop entry, the
# icons, and the documents. A Debian package is configured with CMAKE_INSTALL_BINDIR=games
# and INTRO_DEBIAN_PACKAGE=ON (scripts/build-package.sh).
option(INTRO_DEBIAN_PACKAGE "Install the Debian package's copyright and changelog files" OFF)

install(TARGETS iron-vanguards iron-vanguards-capture iron-vanguards-serve
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The window front end and the ways to a sound device, which the program loads from there
# (src/app), and the video encoder, which the capture tool loads from there.
install(TARGETS intro_window_module intro_pulse_module intro_alsa_module intro_video_module
        LIBRARY DESTINATION ${INTRO_MODULE_DIR})

# The web page that the show server sends to browsers, from the folder `make web` builds in a
# tree of its own (the Makefile names it here once it is built), beside the programs' data.
set(INTRO_WEB_SITE_DIR "" CACHE PATH "The built web page's folder, to install for the server")
set(INTRO_SITE_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/${INTRO_PROGRAM}/site)
if(INTRO_WEB_SITE_DIR)
    install(DIRECTORY ${INTRO_WEB_SITE_DIR}/ DESTINATION ${INTRO_SITE_INSTALL_DIR})
endif()

# The systemd units for instances of the show server and an example HAProxy configuration
# in front of them (deploy/). The units are not enabled: the operator chooses instances.
set(INTRO_SYSTEMD_UNIT_DIR lib/systemd/system CACHE PATH "Where the systemd units go")
set(SERVE_INSTALLED_PATH ${CMAKE_INSTALL_FULL_BINDIR}/${SERVE_PROGRAM})
set(serve_service ${PROJECT_BINARY_DIR}/systemd/${SERVE_PROGRAM}@.service)
configure_file(${PROJECT_SOURCE_DIR}/deploy/systemd/${SERVE_PROGRAM}@.service.in ${serve_service}
               @ONLY)
install(FILES ${serve_service} ${PROJECT_SOURCE_DIR}/deploy/systemd/${SERVE_PROGRAM}-telnet@.socket
              ${PROJECT_SOURCE_DIR}/deploy/systemd/${SERVE_PROGRAM}-ssh@.socket
              ${PROJECT_SOURCE_DIR}/deploy/systemd/${SERVE_PROGRAM}-http@.socket
        DESTINATION ${INTRO_SYSTEMD_UNIT_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/deploy/haproxy/haproxy.cfg
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The manual pages: scdoc sources with the version put in, compressed as Debian wants them.
find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)
set(man_dir ${PROJECT_BINARY_DIR}/man)
set(INTRO_MAN_PAGES)
foreach(program ${INTRO_PROGRAM} ${CAPTURE_PROGRAM} ${SERVE_PROGRAM})
    set(page ${man_dir}/${program}.6)
    configure_file(${PROJECT_SOURCE_DIR}/docs/man/${program}.6.scd ${page}.scd @ONLY)
    add_custom_command(
        OUTPUT ${page} ${page}.gz
        COMMAND ${SCDOC} < ${page}.scd > ${page}
        COMMAND ${GZIP} -9n -c ${page} > ${page}.gz
        DEPENDS ${page}.scd
        COMMENT "Making the manual page ${program}(6)")
    list(APPEND INTRO_MAN_PAGES ${page})
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${INTRO_MAN_PAGES})

# The icons in the hicolor theme's sizes, drawn by the renderer from the main show
# (tools/icon-maker/intro_icon.h).
set(INTRO_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_files)
foreach(size ${INTRO_ICON_SIZES})
    set(icon ${PROJECT_BINARY_DIR}/icons/${size}x${size}/${INTRO_PROGRAM}.png)
    add_custom_command(
        OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
        COMMAND icon-maker ${size} ${icon}
        DEPENDS icon-maker
        COMMENT "Drawing the ${size} x ${size} icon")
    list(APPEND icon_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_files})

install(FILES ${PROJECT_SOURCE_DIR}/data/${INTRO_PROGRAM}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

install(FILES ${PROJECT_SOURCE_DIR}/THIRD-PARTY-NOTICES DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(INTRO_DEBIAN_PACKAGE)
    # The licence is in the copyright file, as Debian's policy has it (12.5); the changelog
    # of a native package is changelog.gz; documents over 4 kB are compressed (12.3).
    set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
    set(compressed)
    foreach(document packaging/changelog README.md)
        get_filename_component(name ${document} NAME)
        add_custom_command(
            OUTPUT ${packaging_dir}/${name}.gz
            COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_dir}
            COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${document} > ${packaging_dir}/${name}.gz
            DEPENDS ${PROJECT_SOURCE_DIR}/${document})
        list(APPEND compressed ${packaging_dir}/${name}.gz)
    endforeach()
    add_custom_target(package_documents ALL DEPENDS ${compressed})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${compressed}
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
    install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
