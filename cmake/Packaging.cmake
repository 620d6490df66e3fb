# The Debian package, built by CPack from what `cmake --install` installs (only the program
# and its desktop files: tests and benchmarks have no install rules). `./dev package`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kaleidra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kaleidra developers")
set(CPACK_PACKAGE_CONTACT "The Kaleidra developers <kaleidra@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard window switcher with 3D arrangements")
# The extended description; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Hold Alt and press Tab anywhere: a full-screen overlay shows the open
windows, and optionally browser tabs, as cards with live thumbnails in
one of twelve 3D arrangements. Releasing Alt brings the chosen window to
the front. A Studio window offers a live preview with search, the list of
windows and tabs, and the preferences. Browser tabs come through the
Kaleidra extension for Firefox and Chromium-family browsers.

Kaleidra needs an X11 session.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/kaleidra/kaleidra)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Libraries from dpkg-shlibdeps; what Qt loads at run time (QML modules, the SVG image
# plugin) named here, since no library links them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-shapes, qml6-module-qtquick-window, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, sound-theme-freedesktop")
# On sway: Qt's Wayland platform for Kaleidra's own windows, grim for the windows' pictures.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland, grim")
# The browsers' host manifests under /etc are the administrator's to change.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/browser-extension/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
