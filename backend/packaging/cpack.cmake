# Debian package of everything `cmake --install` lays out, under /usr.

set(BONKO_PACKAGE_MAINTAINER "Bonko maintainers <maintainers@users.noreply.c-seed-5a33d1ab.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME bonko)
set(CPACK_PACKAGE_VENDOR bonko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Back to work focus app")
set(CPACK_PACKAGE_DESCRIPTION
    "Bonko sits in the tray and watches how long the keyboard and mouse have been left \
alone. Once that idle time reaches a threshold of your choosing, it plays a short roast \
to send you back to work. Optional detectors also play it on a desk slap heard by the \
microphone or when a USB device is plugged in or removed.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package carries the program, not its debugging information.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME bonko)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BONKO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies are the libraries' packages, from dpkg-shlibdeps; they bring what
# those libraries load in turn (the web engine's helper process, Qt's X11 plugin).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Sound goes to the sound server through libpulse alone; without a server the
# program still runs, silent. Nothing plays or records through ALSA (libasound is
# only told to keep quiet), so its pulse plugin is not needed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")

include(CPack)
