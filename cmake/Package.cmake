# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) makes
# kestrova_<version>_amd64.deb from what `cmake --install` lays out under /usr: the program in
# /usr/lib/kestrova, the /usr/bin/kestrova launcher, the desktop files. The version is
# project()'s; the dependencies are those of the shared libraries the program and its plug-ins
# link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrova developers")
set(CPACK_PACKAGE_CONTACT "The Kestrova developers <dev@kestrova.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen recorder and live streamer")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Kestrova records the whole screen or a dragged rectangle with the\n"
    "microphone and the system sound into H.264 and AAC movies (MP4 or FLV),\n"
    "or streams them to an RTMP server. It shows a live preview, the elapsed\n"
    "time and the audio levels, can pause, count down and stop after a set\n"
    "time, and is driven by buttons, global hot keys, a tray icon or the\n"
    "command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kestrova.io/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps resolves the program's own libraries in the staged tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/_CPack_Packages/Linux/DEB/kestrova-${PROJECT_VERSION}-Linux/usr/lib/kestrova/lib)
# Run, not linked: xdg-open for the notification's folder button. (Qt's X11 platform plug-in
# comes with libqt6gui6, which the libraries do link.)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# scripts/package.sh builds first; cpack's own install must not build the tests again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
include(CPack)
