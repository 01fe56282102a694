# cmake --install in Debian's games layout: the program and libportgate.so
# private in lib/games/pyrokit, the data in share/games/pyrokit, a link to
# the program on the PATH, and a desktop entry. The installed program finds
# its data from where it stands (PYROKIT_INSTALLED_DIRS in CMakeLists.txt).
# Debian keeps games apart from other programs, in PREFIX/games, which is on
# every user's PATH there; elsewhere set it to bin.
set(PYROKIT_INSTALL_BINDIR games CACHE STRING "Where the link to the game goes, under the prefix")

if(TARGET pyrokit)
  install(TARGETS pyrokit RUNTIME DESTINATION ${PYROKIT_INSTALL_DIR})
endif()
# The game loads portgate from its own folder only.
if(TARGET portgate)
  install(TARGETS portgate LIBRARY DESTINATION ${PYROKIT_INSTALL_DIR})
endif()

# Written by the assets build; without it there is no game data to install.
if(TARGET pyrokit_assets_data)
  install(FILES
      ${PYROKIT_OUT}/FONT.bmp ${PYROKIT_OUT}/spr_R.bmp ${PYROKIT_OUT}/surf_r.bmp
      ${PYROKIT_OUT}/kop.bmp ${PYROKIT_OUT}/Pyrokit.cfg
    DESTINATION ${PYROKIT_DATA_INSTALL_DIR}
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
else()
  message(STATUS "pyrokit: no assets in this tree; cmake --install installs the program without its data")
endif()

# A relative link, so the installed tree can be moved (or packaged) whole.
# Worked out at install time: `cmake --install --prefix` changes the prefix.
install(CODE "
  set(bindir \"${PYROKIT_INSTALL_BINDIR}\")
  set(gamedir \"${PYROKIT_INSTALL_DIR}\")
  foreach(d bindir gamedir)
    if(NOT IS_ABSOLUTE \"\${\${d}}\")
      set(\${d} \"\${CMAKE_INSTALL_PREFIX}/\${\${d}}\")
    endif()
  endforeach()
  file(RELATIVE_PATH target \"\${bindir}\" \"\${gamedir}/pyrokit\")
  set(link \"\$ENV{DESTDIR}\${bindir}/pyrokit\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${bindir}\")
  file(REMOVE \"\${link}\")
  file(CREATE_LINK \"\${target}\" \"\${link}\" SYMBOLIC)
  message(STATUS \"Installing: \${link} -> \${target}\")
")

install(FILES ${CMAKE_SOURCE_DIR}/packaging/pyrokit.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
