# What a desktop needs besides the program: the manual page, the icon, the
# AppStream metadata, the Debian documents; and CPack's Debian package.

# pyrokit(6), made from the option table by the game's own code.
set(PYROKIT_MANPAGE ${CMAKE_BINARY_DIR}/man/pyrokit.6)
add_executable(pyrokit-manpage ${CMAKE_SOURCE_DIR}/packaging/make_manpage.cpp)
target_link_libraries(pyrokit-manpage PRIVATE pyro_game)
set_target_properties(pyrokit-manpage PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# Debian wants gzip -9 without a name or time stamp, so the files repeat.
function(pyrokit_gzip input output)
  # The folder may not be there yet in a fresh build: nothing orders this
  # before the command that writes the manual page.
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND gzip -9nc ${input} > ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

add_custom_command(
  OUTPUT ${PYROKIT_MANPAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND pyrokit-manpage ${PYROKIT_MANPAGE}
  DEPENDS pyrokit-manpage
  COMMENT "Writing the manual page pyrokit.6"
  VERBATIM)
pyrokit_gzip(${PYROKIT_MANPAGE} ${PYROKIT_MANPAGE}.gz)
pyrokit_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/man/changelog.gz)
add_custom_target(pyrokit_manpage ALL DEPENDS ${PYROKIT_MANPAGE}.gz ${CMAKE_BINARY_DIR}/man/changelog.gz)

install(FILES ${PYROKIT_MANPAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/man/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pyrokit)
# AppStream: what software centres show. The screenshot is the game's own
# (packaging/take-screenshot), fetched from where the project publishes it.
set(PYROKIT_APPSTREAM_ID io.github.pyrokit.pyrokit)
set(PYROKIT_WEBSITE "https://pyrokit.example.org" CACHE STRING
    "Where the project's pages and packaging/screenshots/ are published")
set(PYROKIT_METAINFO ${CMAKE_BINARY_DIR}/packaging/${PYROKIT_APPSTREAM_ID}.metainfo.xml)
configure_file(${CMAKE_SOURCE_DIR}/packaging/pyrokit.metainfo.xml.in ${PYROKIT_METAINFO} @ONLY)
install(FILES ${PYROKIT_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

if(DEFINED PYROKIT_ICON_DIR)
  foreach(n ${PYROKIT_ICON_SIZES})
    install(FILES ${PYROKIT_ICON_DIR}/pyrokit-${n}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps
            RENAME pyrokit.png)
  endforeach()
endif()

# cmake --build build --target package
set(PYROKIT_MAINTAINER "PYROKIT developers <pyrokit@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pyrokit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four-player bomb battle on one keyboard")
# The synopsis is the summary above; this is the long description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Four players share one keyboard and one walled arena of 35 x 19 cells:\ndrop bombs, burn the walls, take the items they leave and be the last\none standing. An arcade game of the 8-bit palette era, played full\nscreen or in a window.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PYROKIT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the program loads, found by dpkg-shlibdeps in the built
# program itself rather than listed here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not libraries, so no tool finds them: the face the Japanese texts are set
# in, and the tool that names the pictures folder for screenshots.
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, xdg-user-dirs")
if(PYROKIT_PYTHON)
  # Two binary packages: the game (every install rule's default component,
  # "game") and the Python module, python3-pyrokit.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL game python)
  set(CPACK_DEBIAN_GAME_PACKAGE_NAME pyrokit)
  # CPack puts the summary above each package's own description.
  set(CPACK_DEBIAN_GAME_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-pyrokit)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "The Python module pyrokit: the game's round as an environment for agents.\nThe four-player bomb battle's own rules and computer players, stepped from\nPython as a parallel multi-agent environment (reset, step with one action\nper agent), with numpy observations, states that restore a round, demos\nthe game plays back, and a vector of rounds stepped on several threads.")
  # The interpreter's version the module is built for, and numpy.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}.999), python3-numpy")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "pyrokit, python3-torch")
else()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS}")
endif()
include(CPack)

# The desktop's own checkers pass the entry and the metadata.
if(PYROKIT_TESTS)
  add_test(NAME Packaging.DesktopEntryValidates
           COMMAND desktop-file-validate ${CMAKE_SOURCE_DIR}/packaging/pyrokit.desktop)
  add_test(NAME Packaging.MetainfoValidates
           COMMAND appstreamcli validate --no-net ${PYROKIT_METAINFO})
endif()

# The installed tree in Debian's games layout starts and finds its data.
if(PYROKIT_TESTS AND TARGET pyrokit_assets_data)
  add_test(NAME Packaging.InstalledGameRunsFromTheGamesLayout
           COMMAND ${CMAKE_SOURCE_DIR}/tests/installed_layout.sh ${CMAKE_BINARY_DIR})
endif()
