// The screenshot key: a PNG of what the screen shows, in the user's
// pictures folder, named by the date and time it was taken.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// "pyrokit-2026-12-20_12-48-54.png"; a second shot in the same second gets
// "-2", "-3", ... before ".png" (attempt 1, 2, ...).
std::string ScreenshotFileName(const std::tm& local, int attempt);

// The folder a shot goes to: the pictures folder xdg-user-dir names, when it
// is an absolute path of a folder that exists and is not the home folder
// itself (xdg-user-dir's answer when no pictures folder is set up); else the
// configuration folder. Empty when there is neither.
std::string ChooseScreenshotFolder(const std::string& picturesAnswer, bool answerIsFolder, const std::string& home,
                                   const std::string& configDir);

// The folder for this user and machine (runs xdg-user-dir).
std::string ScreenshotFolder();

// Writes `pixels` (0x00RRGGBB) into `folder` under the first free name for
// `local`, creating the folder if needed; never replaces a file. Returns the
// path; throws plat::Error when it cannot be written.
std::string SaveScreenshot(const std::string& folder, const std::tm& local, const std::vector<uint32_t>& pixels,
                           int32_t width, int32_t height);

// Takes shots on a thread of their own, so writing the file never holds a
// frame back. One shot at a time; the destructor waits for the last one.
class ScreenshotTaker {
public:
    ScreenshotTaker();
    ~ScreenshotTaker();
    ScreenshotTaker(const ScreenshotTaker&) = delete;
    ScreenshotTaker& operator=(const ScreenshotTaker&) = delete;

    // A copy of the shown pixels; the path or the failure goes to standard
    // error when the file is written.
    void Take(const std::vector<uint32_t>& pixels, int32_t width, int32_t height);
    // What the last shot did, once it is written, for the window to show:
    // "screenshot saved to PATH" or "no screenshot: WHY". Empty while it is
    // being written, and once told.
    std::string TakeNote();

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace plat
