# The web page's program, after the game's layers (cmake/web.cmake has the
# platform layer): pyrokit.html, .js, .wasm and .data.
add_library(pyro_program STATIC ${CMAKE_SOURCE_DIR}/program/screen_table.cpp ${CMAKE_SOURCE_DIR}/program/wiring.cpp)
target_link_libraries(pyro_program PUBLIC pyro_game)

set(WEB_DIR ${CMAKE_SOURCE_DIR}/platform/web)
# The data package, with its loader placed after pre.js (which tells it
# where the package lies, beside the script, also under node).
file(GLOB_RECURSE WEB_DATA_FILES CONFIGURE_DEPENDS ${PYROKIT_WEB_DATA}/data/* ${PYROKIT_WEB_DATA}/fonts/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/pyrokit.data ${CMAKE_BINARY_DIR}/data-loader.js
  COMMAND ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager ${CMAKE_BINARY_DIR}/pyrokit.data
          --preload ${PYROKIT_WEB_DATA}/data@/game ${PYROKIT_WEB_DATA}/fonts@/fonts
          --js-output=${CMAKE_BINARY_DIR}/data-loader.js
  DEPENDS ${WEB_DATA_FILES}
  COMMENT "Packing the game's data and fonts for the page"
  VERBATIM)
add_custom_target(pyrokit_web_data DEPENDS ${CMAKE_BINARY_DIR}/pyrokit.data ${CMAKE_BINARY_DIR}/data-loader.js)

add_executable(pyrokit ${CMAKE_SOURCE_DIR}/program/main.cpp)
target_link_libraries(pyrokit PRIVATE pyro_program)
add_dependencies(pyrokit pyrokit_web_data)
# The page's files at the top of the build folder, not in game/.
set_target_properties(pyrokit PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${WEB_DIR}/library.js;${WEB_DIR}/asyncify_remove.json;${WEB_DIR}/pre.js;${WEB_DIR}/page.html;${CMAKE_BINARY_DIR}/data-loader.js")
# The screens' frame loops suspend once a frame (ASYNCIFY), with
# JavaScript exceptions for their hand-over. Every call that may throw
# through a destructor goes out to JavaScript and back, so ASYNCIFY would
# rewrite the drawing primitives too: web/asyncify_remove.json names those
# that never reach the frame's wait, and they stay as compiled. The page's file system holds
# the data at /game, the fonts at /fonts (the data package), the settings
# in IndexedDB.
target_link_options(pyrokit PRIVATE
  -sASYNCIFY -sASYNCIFY_IMPORTS=[pyrokit_wait_frame] -sASYNCIFY_STACK_SIZE=262144
  "SHELL:-sASYNCIFY_REMOVE=@${WEB_DIR}/asyncify_remove.json"
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sMINIFY_HTML=0 -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web,node -sEXPORTED_RUNTIME_METHODS=[FS]
  -lidbfs.js -lnodefs.js
  "SHELL:--js-library ${WEB_DIR}/library.js" "SHELL:--pre-js ${WEB_DIR}/pre.js" "SHELL:--pre-js ${CMAKE_BINARY_DIR}/data-loader.js"
  "SHELL:--shell-file ${WEB_DIR}/page.html")
