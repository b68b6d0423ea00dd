#include "FilePrefStore.h"

#include "DataDir.h"
#include "PrefFile.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kb {
namespace {

std::string errnoText(int err) { return std::strerror(err); }

// Closes on every path out, so no early return leaks a descriptor.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }
    // close() can report a write error that write() did not; it must be seen.
    int release() {
        int r = ::close(m_fd);
        m_fd = -1;
        return r;
    }

private:
    int m_fd;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

enum class Status { Good, Missing, Unreadable, Corrupt };

struct Examined {
    Status status = Status::Missing;
    PrefValues values;
    std::string why;
};

struct ReadResult {
    Status status = Status::Missing; // Good means the bytes were read, not that they decode
    std::string bytes;
    std::string why;
};

ReadResult readWhole(const std::string& path) {
    ReadResult r;
    Fd fd(openRetrying(path.c_str(), O_RDONLY));
    if (!fd.ok()) {
        if (errno == ENOENT) return r;
        r.status = Status::Unreadable;
        r.why = errnoText(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        r.status = Status::Unreadable;
        r.why = errnoText(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.status = Status::Unreadable;
        r.why = "it is not a regular file";
        return r;
    }
    auto tooLarge = [&](uint64_t size) {
        r.status = Status::Corrupt;
        r.why = "the file is too large: " + std::to_string(size) + " bytes, the limit is " +
                std::to_string(PrefFile::kMaxBytes);
        return r;
    };
    if (static_cast<uint64_t>(st.st_size) > PrefFile::kMaxBytes) return tooLarge(static_cast<uint64_t>(st.st_size));
    // Read one byte past the limit, in case the file grew since fstat.
    r.bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    for (;;) {
        if (got == r.bytes.size()) {
            if (r.bytes.size() > PrefFile::kMaxBytes) return tooLarge(r.bytes.size());
            r.bytes.resize(std::min(r.bytes.size() * 2, PrefFile::kMaxBytes + 1));
        }
        ssize_t n = ::read(fd.get(), r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.status = Status::Unreadable;
            r.why = errnoText(errno);
            r.bytes.clear();
            return r;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    r.bytes.resize(got);
    r.status = Status::Good;
    return r;
}

Examined examine(const std::string& path) {
    ReadResult raw = readWhole(path);
    Examined e;
    e.status = raw.status;
    e.why = std::move(raw.why);
    if (raw.status != Status::Good) return e;
    PrefFile::Decoded d = PrefFile::decode(raw.bytes);
    if (!d.ok) {
        e.status = Status::Corrupt;
        e.why = std::move(d.why);
        return e;
    }
    e.values = std::move(d.values);
    return e;
}

// Renames `path` to the first free `path.corrupt-<n>`. Empty with `why` on failure.
std::string moveAside(const std::string& path, std::string& why) {
    for (int n = 1; n < 100000; ++n) {
        std::string aside = path + ".corrupt-" + std::to_string(n);
        struct stat st {};
        if (::lstat(aside.c_str(), &st) == 0) continue;
        if (errno != ENOENT) {
            why = errnoText(errno);
            return {};
        }
        if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        why = errnoText(errno);
        return {};
    }
    why = "too many files are already kept aside";
    return {};
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool fsyncRetrying(int fd) {
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// Writes `bytes` to `path`, flushed to the disk. On failure `why` names the step and
// the file is removed again.
bool writeDurably(const std::string& path, const std::string& bytes, std::string& why) {
    Fd fd(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (!fd.ok()) {
        why = "cannot create " + path + ": " + errnoText(errno);
        return false;
    }
    const char* step = nullptr;
    if (!writeAll(fd.get(), bytes)) step = "cannot write ";
    else if (!fsyncRetrying(fd.get())) step = "cannot flush ";
    else if (fd.release() != 0) step = "cannot close ";
    if (step) {
        why = step + path + ": " + errnoText(errno);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

bool fsyncDir(const std::string& dir, std::string& why) {
    Fd fd(openRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY));
    if (!fd.ok() || !fsyncRetrying(fd.get())) {
        why = "cannot flush the folder " + dir + ": " + errnoText(errno);
        return false;
    }
    return true;
}

} // namespace

FilePrefStore::FilePrefStore(std::string dataDir)
    : m_dir(std::move(dataDir)), m_path(m_dir + "/" + kFileName) {
    load();
}

FilePrefStore::~FilePrefStore() {
    if (dirty()) save();
}

void FilePrefStore::load() {
    std::string why;
    if (!makeDataDir(m_dir, why)) {
        m_origin = Origin::Nothing;
        logError("cannot create the preference folder " + m_dir + " (" + why +
                 "); the preferences start empty and are kept in memory only");
        return;
    }
    const std::string bak = backupPath();
    Examined main = examine(m_path);
    if (main.status == Status::Good) {
        replaceAll(std::move(main.values));
        m_origin = Origin::MainFile;
        return;
    }

    // What the last good copy gives, as the tail of the one log line.
    auto useBackup = [&]() -> std::string {
        Examined b = examine(bak);
        if (b.status == Status::Good) {
            replaceAll(std::move(b.values));
            markDirty(); // put a good `prefs` back at the next save
            m_origin = Origin::LastGoodCopy;
            return "using the last good copy " + bak;
        }
        m_origin = Origin::Nothing;
        if (b.status == Status::Missing) return "there is no good copy, so the preferences start empty";
        // A bad backup would be replaced by the next save but one: keep it too.
        std::string asideWhy;
        std::string aside = moveAside(bak, asideWhy);
        return "the last good copy " + bak + " is unusable too (" + b.why + "; " +
               (aside.empty() ? "it could not be moved aside: " + asideWhy : "kept aside as " + aside) +
               "), so the preferences start empty";
    };

    if (main.status == Status::Missing) {
        if (::access(bak.c_str(), F_OK) != 0 && errno == ENOENT) {
            m_origin = Origin::FirstRun;
            return;
        }
        logError("preference file " + m_path + " is missing; " + useBackup());
        return;
    }

    std::string what = main.status == Status::Corrupt ? "is corrupt (" + main.why + ")"
                                                      : "cannot be read (" + main.why + ")";
    std::string asideWhy;
    std::string aside = moveAside(m_path, asideWhy);
    std::string kept = "kept aside as " + aside;
    if (aside.empty()) {
        m_mainUntrusted = true;
        kept = "it could not be moved aside (" + asideWhy + ") and is left untouched";
    }
    logError("preference file " + m_path + " " + what + "; " + kept + "; " + useBackup());
}

bool FilePrefStore::failSave(std::string why) {
    ++m_failedSaves;
    // The engine retries every frame while values are unsaved: one line per new reason.
    if (why != m_lastFailure)
        logError("cannot save preferences to " + m_path + " (" + why +
                 "); the values stay in memory and the next save tries again");
    m_lastFailure = std::move(why);
    return false;
}

bool FilePrefStore::persist(const PrefValues& values) {
    std::string bytes = PrefFile::encode(values);
    if (bytes.size() > PrefFile::kMaxBytes)
        return failSave("the preferences would take " + std::to_string(bytes.size()) +
                        " bytes, more than the limit of " + std::to_string(PrefFile::kMaxBytes));
    std::string why;
    if (!writeFile(bytes, why)) return failSave(std::move(why));
    if (m_failedSaves > 0)
        logWarning("preferences saved to " + m_path + " after " + std::to_string(m_failedSaves) +
                   " failed attempts");
    m_failedSaves = 0;
    m_lastFailure.clear();
    return true;
}

bool FilePrefStore::writeFile(const std::string& bytes, std::string& why) {
    const std::string lockPath = m_path + ".lock";
    int lockFd = openRetrying(lockPath.c_str(), O_RDONLY | O_CREAT, 0644);
    // Someone may have removed the folder while the game ran: make it again.
    if (lockFd < 0 && errno == ENOENT && makeDataDir(m_dir, why))
        lockFd = openRetrying(lockPath.c_str(), O_RDONLY | O_CREAT, 0644);
    Fd lock(lockFd);
    if (!lock.ok()) {
        why = "cannot create " + lockPath + ": " + errnoText(errno);
        return false;
    }
    int r;
    do r = ::flock(lock.get(), LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        why = "cannot lock " + lockPath + ": " + errnoText(errno);
        return false;
    }

    if (m_mainUntrusted) {
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) == 0) {
            std::string asideWhy;
            std::string aside = moveAside(m_path, asideWhy);
            if (aside.empty()) {
                why = "the damaged " + m_path + " still cannot be moved aside: " + asideWhy;
                return false;
            }
            logWarning("preference file " + m_path + " kept aside as " + aside);
        }
        m_mainUntrusted = false;
    }

    const std::string tmp = m_path + ".tmp";
    if (!writeDurably(tmp, bytes, why)) return false;
    if (!refreshBackup(why)) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), m_path.c_str()) != 0) {
        why = "cannot rename " + tmp + " to " + m_path + ": " + errnoText(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return fsyncDir(m_dir, why);
}

// Makes prefs.bak the file `prefs` is now, before `prefs` is replaced. Through a
// second name and a rename, so prefs.bak is never missing or half-written either.
bool FilePrefStore::refreshBackup(std::string& why) {
    const std::string bak = backupPath();
    const std::string staged = bak + ".new";
    if (::unlink(staged.c_str()) != 0 && errno != ENOENT) {
        why = "cannot remove " + staged + ": " + errnoText(errno);
        return false;
    }
    if (::link(m_path.c_str(), staged.c_str()) != 0) {
        if (errno == ENOENT) return true; // no `prefs` yet: nothing to keep
        // Folders without hard links (FAT and the like) get a copy.
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) {
            why = "cannot link " + m_path + " to " + staged + ": " + errnoText(errno);
            return false;
        }
        ReadResult current = readWhole(m_path);
        if (current.status == Status::Missing) return true;
        if (current.status != Status::Good) {
            why = "cannot copy " + m_path + " to " + staged + ": " + current.why;
            return false;
        }
        if (!writeDurably(staged, current.bytes, why)) return false;
    }
    if (::rename(staged.c_str(), bak.c_str()) != 0) {
        why = "cannot rename " + staged + " to " + bak + ": " + errnoText(errno);
        ::unlink(staged.c_str());
        return false;
    }
    // When prefs.bak already was `prefs` (a save died between this step and the next),
    // the rename above did nothing and left the second name behind.
    ::unlink(staged.c_str());
    return true;
}

std::unique_ptr<PrefStore> openPrefStore(const std::string& dataDir) {
    return std::make_unique<FilePrefStore>(dataDir.empty() ? defaultDataDir() : dataDir);
}

} // namespace kb
