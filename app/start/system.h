// What the program knows of the system it runs on: the system's version
// record, the folder of the running executable and the program's data
// folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings/settings.h"
#include "platform/os.h"

int32_t GetPlatformId();
// The version record GetPlatformId keeps for the whole run.
struct PlatformIdRecord {
    plat::OsVersionInfo info;
    VBool filled = False;  // the system has been asked
};
extern PlatformIdRecord PlatformRecord;

// The folder of the running executable (an absolute path when the system
// tells it, else "."). Code is only ever loaded from here.
std::string ExecutableDir();

// Where the data of a program in `executableDir` is: in its install's data
// folder when the program stands in its install's program folder
// (PREFIX/`programDir`, giving PREFIX/`dataDir`), else beside it, as in a
// build folder.
std::string DataDirFor(const std::string& executableDir, std::string_view programDir, std::string_view dataDir);

// The program's data directory (--data-dir, else DataDirFor the running
// program's folder): bitmaps and Pyrokit.cfg live here.
const std::string& ProgramDir();
void SetProgramDir(const std::string& dir);
// ProgramDir() + "/" + name.
std::string ProgramFile(const std::string& name);
