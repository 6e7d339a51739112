# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package, made by CPack from the install rules: `make package` configures a
# build tree for it and runs CPack there (scripts/build-package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${INTRO_PROGRAM})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Iron Vanguards maintainers <maintainers@users.noreply.c-seed-ebc62ff4.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen intro for the PC's colour text screen")
# Lines of at most 80 characters, as lintian checks for an 80 x 25 terminal.
set(CPACK_PACKAGE_DESCRIPTION
    "The Iron Vanguards intro, the short title show that once stood in front of
a game: the screen is blanked from the edges and in a spiral, the maker's
letters are revealed in a framed box with chirps, colours sweep over the
game's title, then a block-graphics picture is shown with a message
scrolling along the bottom row to a looping speaker tune, until a key is
pressed. It draws the PC's 80 x 25 colour text screen in a window that
looks like the VGA text mode, or in a terminal, with the speaker's sound.
A headless capture tool writes what the intro shows and sounds as screen
dumps, PNG images, tone lists and WAV files, as a video with its sound (MP4,
WebM, lossless Matroska or GIF) and as an asciicast terminal recording.
A server plays the show to every viewer who comes by telnet, SSH or HTTP,
each their own show from its start.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
