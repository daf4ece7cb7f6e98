# Installation of the data files and the Debian package (cpack -G DEB).
# The programs install themselves from their own folders: zlm to bin,
# zelmora to bin with a link in libexec/xscreensaver, the XScreenSaver option
# file to share/xscreensaver/config, the menu entry and the icons to
# share/applications and share/icons, the idle watcher's autostart entry to
# share/zelmora.

install(DIRECTORY ${ZELMORA_ROOT}/systems/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zelmora/systems
        FILES_MATCHING PATTERN "*.zlm")
install(FILES ${ZELMORA_ROOT}/README.md ${ZELMORA_ROOT}/docs/format.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zelmora)
# The web page's player, when scripts/build-web has made it before the
# package: an installed zlm share and zlm archive find it in share/zelmora/web.
install(FILES ${ZELMORA_ROOT}/build-web/player.html DESTINATION ${CMAKE_INSTALL_DATADIR}/zelmora/web OPTIONAL)

set(CPACK_PACKAGE_NAME "zelmora")
set(CPACK_PACKAGE_VENDOR "Zelmora")
set(CPACK_PACKAGE_CONTACT "Zelmora developers <zelmora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3-D gravity screen saver for XScreenSaver")
set(CPACK_PACKAGE_DESCRIPTION "Zelmora shows systems of bodies that attract one another, in three\n dimensions: lit planets with rings, fading trails, warped planes and field\n lines. It runs under XScreenSaver, full screen or in a window, and comes\n with a gallery of systems and the zlm tool for checking and rendering them.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "x11")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # run-time libraries found with dpkg-shlibdeps
# The programs reach OpenGL through GLVND (libOpenGL, libEGL); Mesa supplies
# the EGL vendor library and the drivers behind them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, libegl-mesa0, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xscreensaver")
set(CPACK_STRIP_FILES ON)
include(CPack)
