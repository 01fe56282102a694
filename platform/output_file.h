// The files a run writes for scripts and tests (the trace, a demo, a WAV
// recording, state dumps and screenshots): every write and the close are
// checked, and a file that could not be written whole is not left behind
// as if it were.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace plat {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }
    OutputFile& operator=(OutputFile&& other) noexcept;
    // An open file that was never closed is closed (and, when incomplete,
    // removed) without a word.
    ~OutputFile();

    // Creates or empties `path`. False with `why` (the system's reason).
    bool Open(const std::string& path, std::string& why);
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    // After the first failure nothing more is written; the reason is kept
    // for Close.
    void Write(const void* data, size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    void Flush();
    void SeekToStart();
    bool Failed() const { return failure_ != 0; }

    // Closes the file. False when any write, the flush or the close failed:
    // `error` is then "PATH: writing failed (REASON)", and a plain file
    // that this run made or emptied is removed, as it is incomplete
    // (a device or a pipe is left alone).
    bool Close(std::string& error);

private:
    void Fail(int e);

    std::FILE* file_ = nullptr;
    std::string path_;
    int failure_ = 0;
    bool regular_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// Writes `bytes` as the whole of `path`, the same way; false with `error`.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace plat
