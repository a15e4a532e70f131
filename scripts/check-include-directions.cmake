# Every #include "…" in backend/src points down the folders' order, so the tree
# is the architecture: a CTest test (include_directions), also run by
# scripts/check.sh; by hand:
#   cmake -DREPO=<repository> -P scripts/check-include-directions.cmake
#
# The one table of allowed edges. A folder may include its own files and those
# of the folders it names; nothing else under src/.
set(allowed_edges
  "main.cpp:lib"
  "lib:shell,audio,devices,platform,core"
  "shell:platform,core"
  "audio:platform,core"
  "devices:platform,core"
  "platform:core"
  "core:"
)
# Inside platform/, each platform's folder (platform/linux, platform/win32,
# platform/none) sees only platform/'s own headers and core/, never another
# platform; platform/'s own headers see no platform folder. Outside platform/,
# only a file built for one platform (named …_linux or …_win32) may reach into
# that platform's folder.
set(platforms linux win32 none)
cmake_minimum_required(VERSION 3.25)

if(NOT REPO)
  message(FATAL_ERROR "usage: cmake -DREPO=<repository> -P check-include-directions.cmake")
endif()
set(src ${REPO}/backend/src)

set(folders)
foreach(edge IN LISTS allowed_edges)
  string(REPLACE ":" ";" parts "${edge}")
  list(GET parts 0 from)
  list(LENGTH parts count)
  set(to "")
  if(count GREATER 1)
    list(GET parts 1 to)
    string(REPLACE "," ";" to "${to}")
  endif()
  set(allowed_${from} ${to})
  list(APPEND folders ${from})
endforeach()

# The node a path under src/ belongs to: its first folder, or, in platform/, the
# platform's folder when it is in one.
function(node_of path out)
  string(REPLACE "/" ";" parts "${path}")
  list(GET parts 0 first)
  set(node ${first})
  list(LENGTH parts count)
  if(first STREQUAL "platform" AND count GREATER 2)
    list(GET parts 1 second)
    if(second IN_LIST platforms)
      set(node platform/${second})
    endif()
  endif()
  set(${out} ${node} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.cpp ${src}/*.h ${src}/*.c)
set(problems 0)
foreach(file IN LISTS files)
  node_of(${file} from)
  string(REGEX REPLACE "/.*" "" from_folder "${from}")
  file(STRINGS ${src}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    string(REGEX REPLACE "/.*" "" to_folder "${included}")
    if(NOT to_folder IN_LIST folders OR included STREQUAL to_folder)
      continue()  # generated headers and the like, outside src/'s folders
    endif()
    node_of(${included} to)
    set(ok FALSE)
    if(from STREQUAL to)
      set(ok TRUE)
    elseif(from_folder STREQUAL to_folder)
      # Within platform/: a platform folder may use platform/'s own headers.
      if(to STREQUAL "platform")
        set(ok TRUE)
      endif()
    elseif(to_folder IN_LIST allowed_${from_folder})
      set(ok TRUE)
      if(NOT to STREQUAL to_folder)
        string(REGEX REPLACE "^platform/" "" target_platform "${to}")
        get_filename_component(stem ${file} NAME_WE)
        if(NOT stem MATCHES "_${target_platform}$")
          set(ok FALSE)
        endif()
      endif()
    endif()
    if(NOT ok)
      message(SEND_ERROR "backend/src/${file} includes \"${included}\": ${from} may not use ${to}")
      math(EXPR problems "${problems} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files file_count)
if(problems)
  message(FATAL_ERROR "${problems} include(s) against the folders' order")
endif()
message(STATUS "${file_count} files, every include pointing down")
