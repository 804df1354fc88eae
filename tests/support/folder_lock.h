#pragma once
// The lock the settings layer takes on a settings file's folder from its
// read to its replace, held by a test as another game's save would hold it.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

namespace marshdash::test {

class FolderLock {
public:
    explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

}   // namespace marshdash::test
