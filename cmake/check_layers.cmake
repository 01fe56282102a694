# The layer check: every #include of a layer's sources that reaches a
# folder of the game must name its own layer or one below it, in each form
# the compiler takes: "FOLDER/x.h", <FOLDER/x.h> (the source root is on the
# include path) and a path relative to the including file, such as
# "../FOLDER/x.h". Run as
#   cmake -DSOURCE_DIR=... [-DSTAMP=FILE] -P cmake/check_layers.cmake
# It prints each include of a higher layer and fails; on success it touches
# STAMP. The layers and what each may include are docs/architecture.md's
# matrix.

# Folder -> layer, from the ground up. portgate/ stands beside platform/
# and includes nothing of the game. python/ (the Python module) stands
# beside battle/ above the computer players: neither includes the other,
# and nothing of the game includes python/.
# A folder's subfolders are its own layer (app/start/ is app/).
set(folders platform portgate app round bombs players com battle python screens program)
set(layer_of_platform 0)
set(layer_of_portgate 0)
set(layer_of_app 1)
set(layer_of_round 2)
set(layer_of_bombs 2)
set(layer_of_players 2)
set(layer_of_com 3)
set(layer_of_battle 4)
set(layer_of_python 4)
set(layer_of_screens 5)
set(layer_of_program 6)
set(layer_names "platform/ and portgate/" "app/" "round/, bombs/ and players/" "com/" "battle/" "screens/" "program/")

set(failures "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  set(mine ${layer_of_${folder}})
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*/")
    file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
    get_filename_component(here "${source}" DIRECTORY)
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[\"<]([^\">]*)[\">]" included "${line}")
      set(path "${CMAKE_MATCH_1}")
      # Where the compiler finds it: a quoted include beside the including
      # file first, then (both forms) from the source root. A path that
      # leaves the source tree is none of the game's.
      set(resolved "")
      if(included MATCHES "^\"")
        cmake_path(SET beside NORMALIZE "${here}/${path}")
        if(EXISTS "${beside}")
          set(resolved "${beside}")
        endif()
      endif()
      if(NOT resolved)
        cmake_path(SET resolved NORMALIZE "${SOURCE_DIR}/${path}")
      endif()
      cmake_path(IS_PREFIX SOURCE_DIR "${resolved}" NORMALIZE inside)
      if(NOT inside)
        continue()
      endif()
      file(RELATIVE_PATH from_root "${SOURCE_DIR}" "${resolved}")
      string(REGEX MATCH "^([a-z_]+)/" top "${from_root}")
      set(target "${CMAKE_MATCH_1}")
      if(NOT target OR NOT DEFINED layer_of_${target})
        continue()
      endif()
      set(theirs ${layer_of_${target}})
      set(allowed TRUE)
      if(theirs GREATER mine)
        set(allowed FALSE)
      elseif(folder STREQUAL "portgate" AND NOT target STREQUAL "portgate")
        set(allowed FALSE)
      elseif(target STREQUAL "python" AND NOT folder STREQUAL "python")
        set(allowed FALSE)
      elseif(folder STREQUAL "python" AND target STREQUAL "battle")
        set(allowed FALSE)
      endif()
      if(NOT allowed)
        list(GET layer_names ${mine} mine_name)
        list(GET layer_names ${theirs} their_name)
        if(folder STREQUAL "python")
          set(mine_name "python/")
        endif()
        if(target STREQUAL "python" OR (folder STREQUAL "python" AND target STREQUAL "battle"))
          string(APPEND failures
            "  ${where}: #include ${included}: python/ and battle/ stand side by side, and only python/ includes python/\n")
        else()
          string(APPEND failures
            "  ${where}: #include ${included}: ${their_name} is a higher layer than ${mine_name}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "layer check: an include reaches up to a higher layer:\n${failures}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
