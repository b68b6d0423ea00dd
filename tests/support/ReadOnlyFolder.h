#pragma once
// A folder in which nothing can be added, removed or renamed while this lives, as a read-only
// inbox is: mode 0555 and, where that does not stop this process (root ignores modes), the
// immutable attribute as well. ok() is false where neither takes hold; the test then skips.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kb::test {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : m_path(std::move(path)) {
        ::chmod(m_path.c_str(), 0555);
        if (!writable()) return;
        setImmutable(true);
    }
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ok() const { return !writable(); }
    // Writable again, before the end of the scope.
    void release() {
        if (m_immutable) setImmutable(false);
        ::chmod(m_path.c_str(), 0755);
    }

private:
    bool writable() const {
        std::string probe = m_path + "/.probe";
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }
    void setImmutable(bool on) {
        int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0) m_immutable = on;
        }
        ::close(fd);
    }

    std::string m_path;
    bool m_immutable = false;
};

} // namespace kb::test
