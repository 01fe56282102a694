/*
 * Saves the shown pixels as a PNG under a name made from the local time. ScreenshotTaker::Take
 * stamps the time and copies the pixels on the caller's thread, then a worker thread picks the
 * folder, claims a free name and writes. The outcome comes back as a note under the worker's lock,
 * which TakeNote hands over once.
 */
#include "platform/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/display.h"
#include "platform/user_folders.h"

namespace plat {

std::string ScreenshotFileName(const std::tm& t, int attempt) {
    char name[64];
    // A std::tm counts years from 1900 and months from 0: tm_year 126 and tm_mon 11 give 2026-12.
    std::snprintf(name, sizeof name, "pyrokit-%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    std::string s = name;
    if (attempt > 0) s += "-" + std::to_string(attempt + 1);
    return s + ".png";
}

std::string ChooseScreenshotFolder(const std::string& pictures, bool isFolder, const std::string& home,
                                   const std::string& configDir) {
    // Drops trailing slashes so that "/home/u/" and "/home/u" compare equal; the size test keeps a
    // lone "/" whole.
    auto trimmed = [](std::string p) {
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    };
    if (isFolder && !pictures.empty() && pictures[0] == '/' && trimmed(pictures) != trimmed(home))
        return trimmed(pictures);
    return configDir;
}

std::string ScreenshotFolder() {
    const std::string pictures = XdgPicturesAnswer();
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as one.
    const bool isFolder = !pictures.empty() && ::stat(pictures.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const char* home = std::getenv("HOME");
    return ChooseScreenshotFolder(pictures, isFolder, home != nullptr ? home : "", UserConfigDir());
}

std::string SaveScreenshot(const std::string& folder, const std::tm& local, const std::vector<uint32_t>& pixels,
                           int32_t width, int32_t height) {
    if (folder.empty()) throw Error(err::PathAccess, "no folder for screenshots (HOME is not set)");
    // Widened before multiplying, so the product cannot overflow 32 bits.
    if (pixels.size() != size_t(width) * size_t(height) || pixels.empty())
        throw Error(err::InvalidParams, "nothing shown yet to take a screenshot of");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw Error(err::PathAccess, folder + ": the folder cannot be made (" + ec.message() + ")");
    // The name is claimed before it is written, so a shot never replaces a
    // file, not even one made a moment earlier in the same second.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "/" + ScreenshotFileName(local, attempt);
        // O_EXCL makes the test for an existing file and its creation one step, so two programs
        // cannot claim the same name.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw Error(err::PathAccess, path + ": cannot be written");
        }
        ::close(fd);
        try {
            WritePng(path, pixels.data(), width, height);
        } catch (...) {
            ::unlink(path.c_str());
            // The claimed file is gone by now, so a failed write leaves no empty or partial
            // picture behind.
            throw;
        }
        return path;
    }
    // Reached when the plain name and "-2" to "-100" are all taken.
    throw Error(err::PathAccess, folder + ": no free name for another screenshot this second");
}

struct ScreenshotTaker::Worker {
    std::thread thread;
    std::mutex lock;
    std::string note;  // what the last shot did, until it is taken
    void Wait() {
        // Not joinable before the first shot, or once already joined.
        if (thread.joinable()) thread.join();
    }
    void Tell(std::string what) {
        std::lock_guard<std::mutex> hold(lock);
        note = std::move(what);
    }
};

ScreenshotTaker::ScreenshotTaker() : worker_(std::make_unique<Worker>()) {}
// The thread holds a bare pointer to the Worker, so it must end before worker_ is freed.
ScreenshotTaker::~ScreenshotTaker() { worker_->Wait(); }

void ScreenshotTaker::Take(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    // The time of the key press names the file, however long the writing takes.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Assigning to a std::thread that is still joinable ends the program, so an earlier shot is
    // waited for here.
    worker_->Wait();
    worker_->thread = std::thread([w = worker_.get(), copy = pixels, width, height, local] {
        try {
            std::string path = SaveScreenshot(ScreenshotFolder(), local, copy, width, height);
            std::fprintf(stderr, "pyrokit: screenshot %s\n", path.c_str());
            w->Tell("screenshot saved to " + path);
        } catch (const std::exception& e) {
            // Caught here because an exception leaving a thread's function would end the program.
            std::fprintf(stderr, "pyrokit: no screenshot: %s\n", e.what());
            w->Tell(std::string("no screenshot: ") + e.what());
        }
    });
}

std::string ScreenshotTaker::TakeNote() {
    std::lock_guard<std::mutex> hold(worker_->lock);
    // Reads and clears under one lock, so a note is told once; one not fetched before the next
    // shot finishes is overwritten.
    return std::exchange(worker_->note, std::string());
}

}  // namespace plat
