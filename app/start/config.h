// The settings file Pyrokit.cfg: three lines, the version tag "V01L93",
// the game speed (" 12 ") and the sound switch ("True"/"False").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/settings/settings.h"

constexpr const char* kConfigFileName = "Pyrokit.cfg";
constexpr const char* kConfigVersion = "V01L93";
// The message box shown for a file of another version.
constexpr const char* kConfigVersionMessage =
    "ファイル\"Pyrokit.cfg\"のバージョンが古いか新しいか、又は無効です。終わります。";

// The old runtime's error numbers the reader raises (as plat::Error, with a
// message naming the file and the line).
namespace cfgerr {
constexpr int32_t Overflow = 6;       // line 2 outside 0-255
constexpr int32_t TypeMismatch = 13;  // line 2 not a number, line 3 not a Boolean
constexpr int32_t FileNotFound = 53;
constexpr int32_t PastEndOfFile = 62;  // a line that is not there
constexpr int32_t PathAccess = 75;     // unreadable, or a folder
}  // namespace cfgerr

struct ConfigRead {
    bool versionOk = false;  // false: line 1 was not the tag; nothing else read
    uint8_t gameSpeed = 0;
    VBool soundOn = False;
};

// Reads the file at `path`. Throws plat::Error for a file that cannot be
// read or a line 2 or 3 that does not convert.
ConfigRead ReadConfigFile(const std::string& path);
// The same for the file's text, `path` naming it in the messages.
ConfigRead ParseConfigText(std::string_view text, const std::string& path);

// The three lines as the game writes them, with CR LF line ends.
std::string ConfigFileText(uint8_t gameSpeed, VBool soundOn);

// Replaces `path` with the three lines: a new file is written beside it and
// renamed over it, so a failure at any point leaves the old file as it was
// and no stray file behind. A write-protected file or folder (no write
// permission, or no write bit at all) is left alone. False on failure,
// which callers pass over.
bool WriteConfigFile(const std::string& path, uint8_t gameSpeed, VBool soundOn);
bool WriteConfigFile(const std::string& path, uint8_t gameSpeed, VBool soundOn, std::string& why);
// The same for any text: the one way the game replaces a settings file.
// A link at `path` is followed only when it and the file it leads to (and
// any link between) belong to the user running the game; a link of anyone
// else is refused, and one put there while the file is being replaced is
// replaced itself, never written through. A new file gets 0666 less the
// umask; a replaced one keeps its mode. `why` tells what failed (the
// system's reason, or the rule that refused).
bool ReplaceFileAtomically(const std::string& path, const std::string& text, std::string& why);
bool ReplaceFileAtomically(const std::string& path, const std::string& text);
// Removes the temporary files ".NAME.XXXXXX" that a save of `path` killed
// half-way left beside it: the user's own plain files, older than a minute.
void RemoveLeftoverTempFiles(const std::string& path);
// Makes `dir` and the folders above it that are missing; true when it is a
// folder afterwards.
bool MakeFolders(const std::string& dir);
// The folder part of a path: "." for a bare name, "/" for a file in the root.
std::string DirName(const std::string& path);

// Where the settings are read from and saved to. With a writable program
// folder both are the program's own Pyrokit.cfg. An installed or read-only
// game keeps the player's copy in the user's configuration folder instead:
// it is read when it exists (else the shipped file) and always saved there.
struct ConfigPaths {
    std::string read;
    std::string save;
};
ConfigPaths ResolveConfigPaths(const std::string& programDir, bool programDirWritable, const std::string& userConfigDir,
                               bool userCopyExists);
// $XDG_CONFIG_HOME/pyrokit, else $HOME/.config/pyrokit; empty if neither is set.
std::string UserConfigDir();
// An installed game's folder: under /usr or under `prefix` (the prefix the
// build installs to), as `dir` is with its links resolved.
bool IsInstalledFolder(const std::string& dir, const std::string& prefix);
// A program in its install's program folder PREFIX/lib/games/pyrokit whose
// data folder is that install's PREFIX/share/games/pyrokit, for any PREFIX
// (both as their links resolved).
bool InInstalledLayout(const std::string& programDir, const std::string& dataDir);
// ResolveConfigPaths for the data folder `dataDir`: an installed game (its
// data folder or its program's folder `programDir` installed under /usr or
// `prefix`, or the two in an install's layout under any prefix) counts as read-only whoever runs it, and has no save
// path where the user has no configuration folder.
ConfigPaths ConfigPathsFor(const std::string& dataDir, const std::string& programDir, const std::string& prefix);
// ConfigPathsFor this run: ProgramDir(), ExecutableDir() and the build's
// install prefix.
ConfigPaths ConfigPathsForRun();

// Saves GameSpeed and SoundOn to the save path of this run, creating the
// user's folder when that is where it goes. False, with `why`, on failure.
// A demo's playback saves nothing.
bool SaveConfig(std::string& why);
bool SaveConfig();
// The save on the way out: a failure is one line on standard error naming
// the file and the reason, and the game quits all the same; a playback
// saves nothing and says nothing.
void SaveConfigBeforeQuit();
