# What every Bonko target is compiled with, whichever project builds it (the
# program, the Win32 tests, the fuzz targets): one set of warnings per compiler
# family, and on Windows the wide-character Win32 API without the min/max macros.
include_guard(GLOBAL)

function(bonko_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  if(MSVC)
    # /utf-8: the sources are UTF-8 whatever the build machine's code page.
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:/W4 /permissive- /utf-8>)
  else()
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic>)
  endif()
  if(WIN32)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
  endif()
endfunction()
