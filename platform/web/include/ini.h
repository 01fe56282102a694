/* The part of inih's interface the game uses (platform/ini.cpp), for the
   web build, which has no Debian build of inih: the archive serves no
   source of it to build with emscripten. web/ini_stream.cpp reads the text
   as Debian's inih 55 does with its default settings. */
#ifndef PYROKIT_WEB_INI_H
#define PYROKIT_WEB_INI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ini_handler)(void* user, const char* section, const char* name, const char* value);
typedef char* (*ini_reader)(char* str, int num, void* stream);

int ini_parse_stream(ini_reader reader, void* stream, ini_handler handler, void* user);

#ifdef __cplusplus
}
#endif

#endif
