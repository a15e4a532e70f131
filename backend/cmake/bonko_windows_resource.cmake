# Links the Windows resource script (icon group, version block, manifest) into a
# target: the program itself, and the Win32 tests that read those resources back.
include_guard(GLOBAL)

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _bonko_backend_dir)
set(BONKO_WINDOWS_RC_IN ${_bonko_backend_dir}/windows/bonko.rc.in)
set(BONKO_ICON_FILE ${_bonko_backend_dir}/icons/icon.ico)
set(BONKO_MANIFEST_FILE ${_bonko_backend_dir}/windows/bonko.manifest)

function(bonko_windows_resource target)
  set(rc ${PROJECT_BINARY_DIR}/generated/bonko.rc)
  configure_file(${BONKO_WINDOWS_RC_IN} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # The resource compilers read the icon and the manifest but report neither as a
  # dependency.
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
               ${BONKO_ICON_FILE} ${BONKO_MANIFEST_FILE})
  if(MSVC)
    # The script carries the manifest; the linker's own would replace it.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
