# The game as a web page, built with emscripten (tools/web does the
# configure): pyrokit.html, .js, .wasm and .data in the build folder. This
# part: the settings and the web's platform layer; the game's layers
# follow in CMakeLists.txt as on a desktop, then cmake/web_page.cmake.
# SDL2, FreeType, libpng, zlib and xxHash are our own builds in PYROKIT_WEB_PREFIX;
# the game's data and the bundled fonts are staged in PYROKIT_WEB_DATA.
set(PYROKIT_WEB_PREFIX "" CACHE PATH "where tools/web built the libraries")
set(PYROKIT_WEB_DATA "" CACHE PATH "the game's data files (data/) and fonts (fonts/) for the page")
if(NOT PYROKIT_WEB_PREFIX OR NOT PYROKIT_WEB_DATA)
  message(FATAL_ERROR "the web build is configured by tools/web")
endif()

# 128-bit SIMD and bulk memory (every browser of the last years has both):
# the copies and the flip's conversion about a fifth faster.
add_compile_options(-Wall -Wextra -Wshadow -fexceptions -msimd128 -mbulk-memory)
if(PYROKIT_WERROR)
  add_compile_options(-Werror)
endif()
add_link_options(-fexceptions -msimd128 -mbulk-memory)

# The same layers as on a desktop; in platform/ the web's own files stand
# in for the desktop's window, its fontconfig, its pictures folder and its
# privileges; the page's rooms are JavaScript.
file(GLOB WEB_PLATFORM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/platform/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/sdl/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/headless/*.cpp
  ${CMAKE_SOURCE_DIR}/platform/web/*.cpp)
list(REMOVE_ITEM WEB_PLATFORM_SOURCES
  ${CMAKE_SOURCE_DIR}/platform/sdl/sdl_backend.cpp
  ${CMAKE_SOURCE_DIR}/platform/font_fontconfig.cpp
  ${CMAKE_SOURCE_DIR}/platform/pictures_folder.cpp
  ${CMAKE_SOURCE_DIR}/platform/privileges.cpp
  ${CMAKE_SOURCE_DIR}/platform/libraries.cpp
  # Rooms are the page's JavaScript (web/online.js).
  ${CMAKE_SOURCE_DIR}/platform/room_code.cpp
  ${CMAKE_SOURCE_DIR}/platform/flat_json.cpp)
add_library(pyro_platform STATIC ${WEB_PLATFORM_SOURCES})
target_include_directories(pyro_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(pyro_platform SYSTEM PRIVATE
  ${PYROKIT_WEB_PREFIX}/include/SDL2 ${PYROKIT_WEB_PREFIX}/include/freetype2)
target_include_directories(pyro_platform SYSTEM PUBLIC ${PYROKIT_WEB_PREFIX}/include)
# inih's interface, read by web/ini_stream.cpp (no Debian build of inih here).
target_include_directories(pyro_platform PRIVATE ${CMAKE_SOURCE_DIR}/platform/web/include)
target_link_libraries(pyro_platform PUBLIC
  ${PYROKIT_WEB_PREFIX}/lib/libSDL2.a ${PYROKIT_WEB_PREFIX}/lib/libfreetype.a
  ${PYROKIT_WEB_PREFIX}/lib/libpng16.a ${PYROKIT_WEB_PREFIX}/lib/libz.a
  ${PYROKIT_WEB_PREFIX}/lib/libxxhash.a)
