/*
 * Wraps a C stream so that a failure at any point is remembered and reported once, at closing.
 * Open records the file's identity along with the stream; Write, Flush and SeekToStart do nothing
 * once failure_ is set, and Close turns that stored errno into a message and may remove the file.
 * WriteWholeFile runs the whole sequence for a buffer already in memory.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

OutputFile::~OutputFile() {
    std::string ignored;
    Close(ignored);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this == &other) return *this;
    std::string ignored;
    Close(ignored);
    // Emptying the source's stream pointer leaves one owner: the source's own Close then returns
    // at once.
    file_ = std::exchange(other.file_, nullptr);
    path_ = std::move(other.path_);
    failure_ = other.failure_;
    regular_ = other.regular_;
    dev_ = other.dev_;
    ino_ = other.ino_;
    return *this;
}

bool OutputFile::Open(const std::string& path, std::string& why) {
    std::string ignored;
    Close(ignored);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::FILE* f = ::fstat(fd, &st) == 0 ? ::fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
        why = std::strerror(errno);
        ::close(fd);
        return false;
    }
    file_ = f;
    path_ = path;
    failure_ = 0;
    regular_ = S_ISREG(st.st_mode);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
}

void OutputFile::Fail(int e) {
    // The first cause wins. An errno of 0 becomes EIO, since a stored 0 would read as success.
    if (failure_ == 0) failure_ = e != 0 ? e : EIO;
}

void OutputFile::Write(const void* data, size_t size) {
    if (file_ == nullptr || failure_ != 0 || size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) Fail(errno);
}

void OutputFile::Flush() {
    if (file_ == nullptr || failure_ != 0) return;
    if (std::fflush(file_) != 0) Fail(errno);
}

void OutputFile::SeekToStart() {
    if (file_ == nullptr || failure_ != 0) return;
    if (std::fseek(file_, 0, SEEK_SET) != 0) Fail(errno);
}

bool OutputFile::Close(std::string& error) {
    if (file_ == nullptr) return true;
    if (failure_ == 0 && std::fflush(file_) != 0) Fail(errno);
    // Cleared so that a close failing without setting errno is stored as EIO, not as some older
    // error.
    errno = 0;
    if (std::fclose(file_) != 0) Fail(errno);
    file_ = nullptr;
    if (failure_ == 0) return true;
    error = path_ + ": writing failed (" + std::strerror(failure_) + ")";
    // Only the very file this run opened, should the name have changed since.
    struct stat st {};
    // lstat does not follow links, so a path that is a symbolic link is left in place.
    if (regular_ && ::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev_ && st.st_ino == ino_)
        ::unlink(path_.c_str());
    return false;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    OutputFile f;
    std::string why;
    if (!f.Open(path, why)) {
        error = path + ": cannot be written (" + why + ")";
        return false;
    }
    f.Write(bytes);
    return f.Close(error);
}

}  // namespace plat
