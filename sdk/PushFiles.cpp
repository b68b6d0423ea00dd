/*
 * Writes a file by way of a synced temp file and a rename, and closes descriptors through
 * UniqueFd. writeFileDurably closes the temp file before it renames it, and the folder is synced
 * last.
 */
#include "PushFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace kb::sdk {

void UniqueFd::reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

namespace {

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked: with 10 to go and 4 taken, the next call starts
        // at byte 4.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    // a/b.json gives a, /b.json gives / and a bare b.json gives the current folder.
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool writeFileDurably(const std::string& tmpPath, const std::string& finalPath, const std::string& text,
                      std::string& error) {
    {
        UniqueFd fd(::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd) {
            error = "cannot create " + tmpPath + ": " + std::strerror(errno);
            return false;
        }
        if (!writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) {
            // errno is read before unlink, which may overwrite it.
            error = "cannot write " + tmpPath + ": " + std::strerror(errno);
            ::unlink(tmpPath.c_str());
            return false;
        }
    }
    if (::rename(tmpPath.c_str(), finalPath.c_str()) != 0) {
        error = "cannot write " + finalPath + ": " + std::strerror(errno);
        ::unlink(tmpPath.c_str());
        return false;
    }
    // The rename itself lasts only once the folder is on disk.
    UniqueFd dir(::open(folderOf(finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
    return true;
}

} // namespace kb::sdk
