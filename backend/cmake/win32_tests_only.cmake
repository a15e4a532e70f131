# The MinGW cross build (preset win32-tests-mingw): there is no Qt for Windows
# here, so it builds only what needs no GUI toolkit (core, the Win32 platform,
# the command handlers, the USB sentinel, the audio engine and, when
# scripts/build-win32-audio-libs.sh has cross-built PortAudio and FFmpeg, the
# audio threads) with their tests, run under Wine by scripts/test-wine.sh.
# Included by the top CMakeLists.txt in place of the whole program.
set(backend_dir ${PROJECT_SOURCE_DIR}/backend)
include(${backend_dir}/cmake/bonko_target_options.cmake)
find_package(Threads REQUIRED)

# GoogleTest from Debian's source package (libgtest-dev), built with the cross compiler.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL SYSTEM)

# nlohmann-json is header-only. Only its own folder is made visible: putting the
# host's /usr/include on the path would shadow MinGW's C and C++ headers.
set(NLOHMANN_JSON_DIR /usr/include/nlohmann CACHE PATH "nlohmann-json headers (nlohmann-json3-dev)")
if(NOT EXISTS ${NLOHMANN_JSON_DIR}/json.hpp)
  message(FATAL_ERROR "nlohmann/json.hpp not found in ${NLOHMANN_JSON_DIR}; install nlohmann-json3-dev")
endif()
set(host_headers ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
file(CREATE_LINK ${NLOHMANN_JSON_DIR} ${host_headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})

# PortAudio and FFmpeg cross-built from Debian's sources by
# scripts/build-win32-audio-libs.sh (which scripts/test-wine.sh runs first): with
# them the audio folder's threads, decoder, output and microphone are built and
# tested too. Without, they are left out.
set(BONKO_WIN32_AUDIO_LIBS "" CACHE PATH "Prefix of PortAudio and FFmpeg built for Windows")
if(BONKO_WIN32_AUDIO_LIBS AND EXISTS ${BONKO_WIN32_AUDIO_LIBS}/lib/libavformat.a
   AND EXISTS ${BONKO_WIN32_AUDIO_LIBS}/lib/libebur128.a)
  set(libs ${BONKO_WIN32_AUDIO_LIBS}/lib)
  add_library(bonko_ffmpeg INTERFACE)
  add_library(bonko::ffmpeg ALIAS bonko_ffmpeg)
  target_include_directories(bonko_ffmpeg SYSTEM INTERFACE ${BONKO_WIN32_AUDIO_LIBS}/include)
  target_link_libraries(bonko_ffmpeg INTERFACE ${libs}/libavformat.a ${libs}/libavcodec.a
                                               ${libs}/libswresample.a ${libs}/libavutil.a
                                               bcrypt ole32 user32 atomic)
  add_library(bonko_portaudio INTERFACE)
  add_library(bonko::portaudio ALIAS bonko_portaudio)
  target_include_directories(bonko_portaudio SYSTEM INTERFACE ${BONKO_WIN32_AUDIO_LIBS}/include)
  target_link_libraries(bonko_portaudio INTERFACE ${libs}/libportaudio.a winmm ole32 uuid)
  add_library(bonko_ebur128 INTERFACE)
  add_library(bonko::ebur128 ALIAS bonko_ebur128)
  target_include_directories(bonko_ebur128 SYSTEM INTERFACE ${BONKO_WIN32_AUDIO_LIBS}/include)
  target_link_libraries(bonko_ebur128 INTERFACE ${libs}/libebur128.a)
else()
  message(STATUS "No PortAudio, FFmpeg and libebur128 for Windows in '${BONKO_WIN32_AUDIO_LIBS}': the audio "
                 "threads are left out (scripts/build-win32-audio-libs.sh builds them)")
endif()

foreach(folder IN ITEMS core platform lib devices audio)
  add_subdirectory(${backend_dir}/src/${folder} backend/src/${folder})
endforeach()
add_subdirectory(${backend_dir}/tests backend/tests)

# The installer as it is made for Windows (backend/packaging/cpack.cmake), built
# here with Debian's makensis and run under Wine by scripts/test-installer.sh.
# Its payload: a stand-in bonko.exe (tests/platform/win32/installer_stand_in.cpp),
# the sounds, and an empty file for each thing the program needs beside it that
# only the Windows build with Qt and vcpkg makes (packaging/windows/stage-files.txt),
# so the installed tree has the real one's shape.
include(GNUInstallDirs)
install(TARGETS bonko_installer_stand_in RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(sound IN ITEMS bonkooo fart goat male sexy uoooo yamete)
  install(FILES ${PROJECT_SOURCE_DIR}/public/music/${sound}.mp3
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bonko/music)
endforeach()
set(placeholders ${PROJECT_BINARY_DIR}/installer-placeholders)
file(REMOVE_RECURSE ${placeholders})
file(STRINGS ${backend_dir}/packaging/windows/stage-files.txt stage_lines)
foreach(line IN LISTS stage_lines)
  if(line STREQUAL "" OR line MATCHES "^#" OR line MATCHES "^(bin/bonko\\.exe|share/)")
    continue()
  endif()
  string(REGEX REPLACE " *\\|.*" "" place "${line}")
  string(REPLACE "*" "0" place "${place}")
  file(WRITE ${placeholders}/${place} "")
endforeach()
install(DIRECTORY ${placeholders}/ DESTINATION .)
# A file only the first of two installers carries: an upgrade must not leave it.
install(CODE [[
  if(DEFINED ENV{BONKO_INSTALLER_OLD_FILE})
    file(WRITE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/$ENV{BONKO_INSTALLER_OLD_FILE}" "old\n")
  endif()
]])
set(BONKO_NSIS_TARGET amd64-unicode CACHE STRING "makensis Target of the installer")
include(${backend_dir}/packaging/cpack.cmake)
