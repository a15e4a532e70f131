# The package of everything `cmake --install` lays out: a Debian package under
# /usr on Linux, an NSIS installer on Windows.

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
# The package carries the program, not its debugging information.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # An installer for the current user alone: no administrator rights, installed
  # under %LOCALAPPDATA%\Programs\Bonko, with a Start-menu shortcut and an
  # uninstaller registered for the user, whether or not the installer runs
  # elevated (the project's own script, nsis/NSIS.template.in). A running Bonko
  # is closed first by both (nsis/close_running_bonko.nsh); the uninstaller also
  # removes the autostart entry, and an upgrade removes the previous version's files.
  set(CPACK_GENERATOR NSIS)
  # The values below hold NSIS's backslashes; CPack writes them into its own
  # config as they are, where unescaped they are invalid CMake escapes.
  set(CPACK_VERBATIM_VARIABLES ON)
  set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/nsis)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Bonko)
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Bonko)
  set(CPACK_NSIS_PACKAGE_NAME Bonko)
  set(CPACK_NSIS_DISPLAY_NAME Bonko)
  set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\Programs")
  # The official NSIS builds make 32-bit installers only (x86-unicode); Debian's
  # also has the 64-bit stubs, which Wine without its 32-bit half needs
  # (scripts/test-installer.sh).
  set(BONKO_NSIS_TARGET x86-unicode CACHE STRING "makensis Target of the installer")
  set(CPACK_NSIS_DEFINES "Unicode true
Target ${BONKO_NSIS_TARGET}
!include '${CMAKE_CURRENT_LIST_DIR}/nsis/close_running_bonko.nsh'")
  set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS "!insertmacro BonkoCloseRunning")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro BonkoCloseRunning")
  # The Start-menu entry: bin/bonko.exe, named "Bonko".
  set(CPACK_PACKAGE_EXECUTABLES bonko Bonko)
  set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
  set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\bonko.exe")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/backend/icons/icon.ico)
  set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/backend/icons/icon.ico)
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN bonko.exe)
  set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
  include(CPack)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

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
# A Wayland session without Xwayland has no X server for Qt's X11 plugin: the
# window then needs Qt's Wayland plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse, qt6-wayland")

include(CPack)
