# The game as a web page, built with emscripten (tools/web does the
# configure): pyrokit.html, .js, .wasm and .data in the build folder.
# SDL2, FreeType, libpng and zlib are our own builds in PYROKIT_WEB_PREFIX;
# the game's data and the bundled fonts are staged in PYROKIT_WEB_DATA.
set(PYROKIT_WEB_PREFIX "" CACHE PATH "where tools/web built the libraries")
set(PYROKIT_WEB_DATA "" CACHE PATH "the game's data files (data/) and fonts (fonts/) for the page")
if(NOT PYROKIT_WEB_PREFIX OR NOT PYROKIT_WEB_DATA)
  message(FATAL_ERROR "the web build is configured by tools/web")
endif()
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release)
endif()

# 128-bit SIMD and bulk memory (every browser of the last years has both):
# the copies and the flip's conversion about a fifth faster.
add_compile_options(-Wall -Wextra -fexceptions -msimd128 -mbulk-memory)
add_link_options(-fexceptions -msimd128 -mbulk-memory)

# The same layers as on a desktop; in platform/ the web's own files stand
# in for the desktop's window, its fontconfig, its pictures folder and its
# privileges.
file(GLOB WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdl/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/headless/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
list(REMOVE_ITEM WEB_PLATFORM_SOURCES
  ${CMAKE_SOURCE_DIR}/platform/sdl/sdl_backend.cpp
  ${CMAKE_SOURCE_DIR}/platform/font_fontconfig.cpp
  ${CMAKE_SOURCE_DIR}/platform/pictures_folder.cpp
  ${CMAKE_SOURCE_DIR}/platform/privileges.cpp)
add_library(pyro_platform STATIC ${WEB_PLATFORM_SOURCES})
target_include_directories(pyro_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(pyro_platform SYSTEM PRIVATE
  ${PYROKIT_WEB_PREFIX}/include/SDL2 ${PYROKIT_WEB_PREFIX}/include/freetype2)
target_include_directories(pyro_platform SYSTEM PUBLIC ${PYROKIT_WEB_PREFIX}/include)
# inih's interface, read by web/ini_stream.cpp (no Debian build of inih here).
target_include_directories(pyro_platform PRIVATE ${CMAKE_SOURCE_DIR}/platform/web/include)
target_link_libraries(pyro_platform PUBLIC
  ${PYROKIT_WEB_PREFIX}/lib/libSDL2.a ${PYROKIT_WEB_PREFIX}/lib/libfreetype.a
  ${PYROKIT_WEB_PREFIX}/lib/libpng16.a ${PYROKIT_WEB_PREFIX}/lib/libz.a)

include(${CMAKE_SOURCE_DIR}/cmake/game.cmake)

add_library(pyro_program STATIC ${CMAKE_SOURCE_DIR}/program/screen_table.cpp)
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
set_target_properties(pyrokit PROPERTIES SUFFIX ".html"
  LINK_DEPENDS "${WEB_DIR}/library.js;${WEB_DIR}/pre.js;${WEB_DIR}/page.html;${CMAKE_BINARY_DIR}/data-loader.js")
# The screens' frame loops suspend once a frame (ASYNCIFY), with
# JavaScript exceptions for their hand-over; the page's file system holds
# the data at /game, the fonts at /fonts (the data package), the settings
# in IndexedDB.
target_link_options(pyrokit PRIVATE
  -sASYNCIFY -sASYNCIFY_IMPORTS=[pyrokit_wait_frame] -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sMINIFY_HTML=0 -sFORCE_FILESYSTEM=1
  -sENVIRONMENT=web,node -sEXPORTED_RUNTIME_METHODS=[FS]
  -lidbfs.js -lnodefs.js
  "SHELL:--js-library ${WEB_DIR}/library.js" "SHELL:--pre-js ${WEB_DIR}/pre.js" "SHELL:--pre-js ${CMAKE_BINARY_DIR}/data-loader.js"
  "SHELL:--shell-file ${WEB_DIR}/page.html")
