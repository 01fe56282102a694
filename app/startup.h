// Start-up and the end of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Runs start-up step by step with `args` being the command line left after
// our own -- options are taken out. On success the title screen (or the
// screen chosen with --screen) has been shown; the caller then runs the
// window system's loop. A failure takes the one error path: it reports and
// ends the program through plat::EndProgram with a non-zero status.
void Main(const std::vector<std::string>& args);

// The one normal end of the program. Does not return.
[[noreturn]] void QuitGame();

int32_t GetPlatformId();
std::string DirectDrawErrorText(int32_t number);

// The program's directory: bitmaps and Pyrokit.cfg live here.
const std::string& ProgramDir();
void SetProgramDir(const std::string& dir);
// ProgramDir() + "/" + name.
std::string ProgramFile(const std::string& name);
