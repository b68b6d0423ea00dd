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

// What a path holds instead of a regular file, for the log line.
std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    return "something else";
}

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
    // Never blocks: a FIFO (or a device) opens at once and is refused below. Reads of a
    // regular file ignore the flag.
    Fd fd(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK));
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
        r.why = "it is not a regular file but " + kindOf(st.st_mode);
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

// What is wrong with a file that is not Good or Missing, for its log line.
std::string damage(const Examined& e) {
    return (e.status == Status::Corrupt ? "is corrupt (" : "cannot be read (") + e.why + ")";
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

// Moves a folder found at a name that only a save uses out of the way, keeping it.
bool keepFolderAside(const std::string& path, std::string& why) {
    std::string asideWhy;
    std::string aside = moveAside(path, asideWhy);
    if (aside.empty()) {
        why = "a folder is in the way at " + path + " and cannot be moved aside: " + asideWhy;
        return false;
    }
    logWarning("a folder was in the way at " + path + "; kept aside as " + aside);
    return true;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Frees `path`, a name only a save uses (under the lock), for a new file. What is left
// there is a leftover of a killed save, or a link or a FIFO that must not be written
// through: removed. A folder is kept aside.
bool freeName(const std::string& path, std::string& why) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    int err = errno;
    if (isFolder(path)) return keepFolderAside(path, why);
    why = "cannot remove " + path + ": " + errnoText(err);
    return false;
}

// Writes `bytes` to `path`, a free name, flushed to the disk. On failure `why` names
// the step and the file is removed again.
bool writeDurably(const std::string& path, const std::string& bytes, std::string& why) {
    // A new file, so nothing that appeared at the name is followed or written through.
    Fd fd(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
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
    // Before a damaged file is moved aside, look again under the save lock: another
    // process may have been renaming a good file into place. Without the lock (a folder
    // this process may not write), the first look stands.
    int lockFd = -1;
    std::string noLock;
    if (main.status != Status::Missing && !lock(lockFd, noLock)) lockFd = -1;
    Fd held(lockFd);
    if (held.ok()) main = examine(m_path);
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

    std::string what = damage(main);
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
    if (why != m_lastFailure && m_logSaveFailures)
        logError("cannot save preferences to " + m_path + " (" + why +
                 "); the values stay in memory and the next save tries again");
    m_lastFailure = std::move(why);
    return false;
}

bool FilePrefStore::persist(const PrefValues& values, const PrefKeys& changed, PrefValues& stored) {
    std::string why;
    int lockFd = -1;
    if (!lock(lockFd, why)) return failSave(std::move(why));
    Fd held(lockFd); // the lock goes with the descriptor, on every path out

    PrefValues merged;
    if (!readForSave(values, changed, merged, why)) return failSave(std::move(why));
    std::string bytes = PrefFile::encode(merged);
    if (bytes.size() > PrefFile::kMaxBytes)
        return failSave("the preferences would take " + std::to_string(bytes.size()) +
                        " bytes, more than the limit of " + std::to_string(PrefFile::kMaxBytes));
    if (!writeFile(bytes, why)) return failSave(std::move(why));
    if (m_failedSaves > 0)
        logWarning("preferences saved to " + m_path + " after " + std::to_string(m_failedSaves) +
                   " failed attempts");
    m_failedSaves = 0;
    m_lastFailure.clear();
    stored = std::move(merged);
    return true;
}

// Takes the lock every save of this folder takes, whichever process makes it.
bool FilePrefStore::lock(int& fd, std::string& why) {
    const std::string lockPath = m_path + ".lock";
    // Without blocking: a FIFO at the name would otherwise wait for a writer for ever. Not
    // through a link either, which would create its target wherever it points.
    const int flags = O_RDONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW;
    int lockFd = openRetrying(lockPath.c_str(), flags, 0644);
    // Someone may have removed the folder while the game ran: make it again.
    if (lockFd < 0 && errno == ENOENT && makeDataDir(m_dir, why)) lockFd = openRetrying(lockPath.c_str(), flags, 0644);
    std::string notRegular;
    if (lockFd < 0) {
        if (errno != EISDIR && errno != ELOOP) {
            why = "cannot create " + lockPath + ": " + errnoText(errno);
            return false;
        }
        notRegular = errno == EISDIR ? "a folder" : "a link";
    } else {
        struct stat st {};
        if (::fstat(lockFd, &st) != 0) {
            why = "cannot examine " + lockPath + ": " + errnoText(errno);
            ::close(lockFd);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            notRegular = kindOf(st.st_mode);
            ::close(lockFd);
            lockFd = -1;
        }
    }
    if (lockFd < 0) {
        // Every process meets the same thing at the name, so every one of them falls back
        // to the same lock: the folder.
        lockFd = openRetrying(m_dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (lockFd < 0) {
            why = lockPath + " is not a regular file but " + notRegular + ", and the folder cannot be opened to lock: " +
                  errnoText(errno);
            return false;
        }
        if (!m_lockWarned)
            logWarning(lockPath + " is not a regular file but " + notRegular + "; saves lock the folder " + m_dir +
                       " instead");
        m_lockWarned = true;
    }
    int r;
    do r = ::flock(lockFd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        why = "cannot lock " + lockPath + ": " + errnoText(errno);
        ::close(lockFd);
        return false;
    }
    fd = lockFd;
    return true;
}

// Under the lock: what this save writes. The folder may have changed since this
// process last read it; only the keys it changed itself go over what is there now.
bool FilePrefStore::readForSave(const PrefValues& values, const PrefKeys& changed, PrefValues& merged,
                                std::string& why) {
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

    Examined main = examine(m_path);
    if (main.status == Status::Good) {
        merged = std::move(main.values);
        for (const std::string& key : changed) {
            auto it = values.find(key);
            if (it != values.end()) merged.insert_or_assign(key, it->second);
        }
        return true;
    }
    if (main.status != Status::Missing) {
        // Damaged since this process read it: kept like a damaged file found at load.
        std::string asideWhy;
        std::string aside = moveAside(m_path, asideWhy);
        if (aside.empty()) {
            m_mainUntrusted = true;
            why = "the damaged " + m_path + " cannot be moved aside: " + asideWhy;
            return false;
        }
        logError("preference file " + m_path + " " + damage(main) + "; kept aside as " + aside +
                 "; the values in memory are saved in its place");
    }
    // Nothing newer than what this process holds: every value of it, over the last good
    // copy for the keys it does not know.
    Examined backup = examine(backupPath());
    merged = backup.status == Status::Good ? std::move(backup.values) : PrefValues{};
    for (auto& [key, value] : values) merged.insert_or_assign(key, value);
    return true;
}

bool FilePrefStore::writeFile(const std::string& bytes, std::string& why) {
    const std::string tmp = m_path + ".tmp";
    if (!freeName(tmp, why) || !writeDurably(tmp, bytes, why)) return false;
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
    if (!freeName(staged, why)) return false;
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
    int err = ::rename(staged.c_str(), bak.c_str()) == 0 ? 0 : errno;
    if (err != 0 && isFolder(bak)) {
        // Like a damaged last good copy found at load, a folder there is kept aside.
        if (!keepFolderAside(bak, why)) {
            ::unlink(staged.c_str());
            return false;
        }
        err = ::rename(staged.c_str(), bak.c_str()) == 0 ? 0 : errno;
    }
    if (err != 0) {
        why = "cannot rename " + staged + " to " + bak + ": " + errnoText(err);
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
