# The game itself: the frame and the game layers, which the tests link too.
# The desktop build and the web build (cmake/web.cmake) both include it.
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*.cpp
  ${CMAKE_SOURCE_DIR}/battle/*.cpp
  ${CMAKE_SOURCE_DIR}/bombs/*.cpp
  ${CMAKE_SOURCE_DIR}/players/*.cpp
  ${CMAKE_SOURCE_DIR}/screens/*.cpp)
add_library(pyro_game STATIC ${GAME_SOURCES})
target_link_libraries(pyro_game PUBLIC pyro_platform)
target_compile_definitions(pyro_game PUBLIC PYROKIT_VERSION="${PROJECT_VERSION}")
# An installed game (under /usr or this prefix) never saves into its own folder.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/app/config.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS PYROKIT_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}")
# Debian's games layout, under the prefix: the program (with portgate) and
# its data apart. The program knows both, so an installed copy finds its
# data from its own folder whatever the prefix; a build keeps it beside.
set(PYROKIT_INSTALL_DIR lib/games/pyrokit)
set(PYROKIT_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/games/pyrokit)
target_compile_definitions(pyro_game PRIVATE PYROKIT_INSTALLED_PROGRAM_DIR="${PYROKIT_INSTALL_DIR}"
                                             PYROKIT_INSTALLED_DATA_DIR="${PYROKIT_DATA_INSTALL_DIR}")
