# Ships the settings file beside the game only when none is there: the
# game rewrites it when players leave from the menu, and a build must not
# undo their choices. Run with -DSRC=<shipped file> -DDST=<game's copy>.
if(NOT EXISTS "${DST}")
  get_filename_component(dir "${DST}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  # A byte-for-byte copy: the file's CRLF line ends are part of its format.
  file(COPY_FILE "${SRC}" "${DST}")
endif()
