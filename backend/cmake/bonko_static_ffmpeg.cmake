# FFmpeg on Linux: the static, audio-only build of scripts/build-ffmpeg.sh, not
# Debian's shared libraries, whose dependencies (some ninety libraries) the loader
# would map and bind at every start. Defines bonko::ffmpeg for the program and
# the fuzz targets alike.
include_guard(GLOBAL)

cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR NORMALIZE OUTPUT_VARIABLE bonko_cmake_dir)
cmake_path(GET bonko_cmake_dir PARENT_PATH bonko_backend_dir)
cmake_path(GET bonko_backend_dir PARENT_PATH bonko_repo_dir)
set(BONKO_FFMPEG_PREFIX ${bonko_repo_dir}/build-deps/ffmpeg
    CACHE PATH "Prefix of the static FFmpeg (scripts/build-ffmpeg.sh)")

if(NOT EXISTS ${BONKO_FFMPEG_PREFIX}/lib/pkgconfig/libavformat.pc)
  message(FATAL_ERROR "No static FFmpeg in ${BONKO_FFMPEG_PREFIX}: run scripts/build-ffmpeg.sh "
                      "(or set BONKO_FFMPEG_PREFIX to its prefix)")
endif()

# Only the prefix's .pc files: should one be missing, the system's shared FFmpeg
# must not be picked up in its place.
find_package(PkgConfig REQUIRED)
if(DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(bonko_saved_pkg_config_libdir "$ENV{PKG_CONFIG_LIBDIR}")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${BONKO_FFMPEG_PREFIX}/lib/pkgconfig)
pkg_check_modules(BONKO_FFMPEG_PC REQUIRED NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH
                  libavformat libavcodec libswresample libavutil)
# An empty PKG_CONFIG_LIBDIR would hide the system's own .pc files from the rest.
if(DEFINED bonko_saved_pkg_config_libdir)
  set(ENV{PKG_CONFIG_LIBDIR} "${bonko_saved_pkg_config_libdir}")
else()
  unset(ENV{PKG_CONFIG_LIBDIR})
endif()

# The static link line (`pkg-config --static`), in its order: FFmpeg's own
# archives by full path, so that no -L order can swap in a shared libavcodec, and
# the system libraries they need (libm, ...) by name, shared.
set(bonko_ffmpeg_link)
foreach(name IN LISTS BONKO_FFMPEG_PC_STATIC_LIBRARIES)
  if(EXISTS ${BONKO_FFMPEG_PREFIX}/lib/lib${name}.a)
    list(APPEND bonko_ffmpeg_link ${BONKO_FFMPEG_PREFIX}/lib/lib${name}.a)
  else()
    list(APPEND bonko_ffmpeg_link ${name})
  endif()
endforeach()
find_package(Threads REQUIRED)

add_library(bonko_ffmpeg INTERFACE)
add_library(bonko::ffmpeg ALIAS bonko_ffmpeg)
target_include_directories(bonko_ffmpeg SYSTEM INTERFACE ${BONKO_FFMPEG_PREFIX}/include)
target_link_libraries(bonko_ffmpeg INTERFACE ${bonko_ffmpeg_link} Threads::Threads)
