/*
 * Takes message files out of a folder and hands the parsed messages to the caller of poll. A poll
 * goes through openFolder, may start or continue a look that lists the folder in slices, then
 * takes names off the sorted queue; take reads, checks and deletes a file, and hand passes the
 * messages on. A file that cannot be deleted goes through PushDeliveryRecord before its message
 * goes out, and a refused one goes to reject. Names that stay in the folder are kept in m_stuck,
 * so that later looks pass over them.
 */
#include "PushInbox.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kb::sdk {

namespace {

constexpr const char* kRejected = "rejected";
constexpr std::string_view kSuffix = ".json";
// decode compares the first line with this exactly, so changing it makes existing records count
// for nothing.
constexpr std::string_view kRecordHeader = "kerbloom push-inbox delivered 1";
constexpr size_t kMaxRecordBytes = 1024 * 1024;

bool isMessageName(std::string_view name) {
    // Dot names are the writer's temp files.
    return name.size() > kSuffix.size() && name[0] != '.' &&
           name.substr(name.size() - kSuffix.size()) == kSuffix;
}

const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::string notRegular(mode_t mode) { return std::string(kindOf(mode)) + ", not a regular file"; }

std::string errnoText(int e) { return std::strerror(e); }

// Renames `from` (in `fromDir`) to a name in `toDir` that nothing holds yet: `name`, else
// `stem-1.json`, `stem-2.json`, ... Never replaces what is there.
bool renameToFreeName(int fromDir, const std::string& from, int toDir, const std::string& name,
                      const std::string& ext) {
    // name has to end in ext. With a.json taken the next try is a-1.json; with an empty ext, as
    // for rejected.displaced, the number goes at the very end.
    std::string stem = name.substr(0, name.size() - ext.size());
    for (int i = 0; i < 1000; ++i) {
        std::string target = i == 0 ? name : stem + "-" + std::to_string(i) + ext;
        struct stat st;
        if (::fstatat(toDir, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) return false;
#if defined(__linux__) && defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
        // Something may take the name after the check above; the flag makes the kernel refuse
        // then, and the loop tries the next number.
        if (::renameat2(fromDir, from.c_str(), toDir, target.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return false; // else: a file system without it
#endif
        return ::renameat(fromDir, from.c_str(), toDir, target.c_str()) == 0;
    }
    return false;
}

// Reads all of an open regular file, up to `limit` + 1 bytes (one more tells it is too large),
// starting with room for the size it had a moment ago.
bool readUpTo(int fd, size_t limit, size_t expected, std::string& text) {
    // The spare byte lets a file of the expected size reach its end without growing the buffer.
    // With limit 10 and expected 4 the buffer is 5 bytes, then 10, then 11 if the file turns out
    // longer; 11 bytes read tell the caller that it is over the limit.
    text.resize(std::min(limit, expected) + 1);
    size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > limit) break;
            text.resize(std::min(limit + 1, text.size() * 2));
        }
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return true;
}

// File names in the record: bytes outside printable ASCII, spaces and '%' as %HH.
std::string percentEncode(std::string_view name) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // unsigned char keeps bytes from 0x80 up positive, as the shift and the hex lookup need. a
    // b%.json becomes a%20b%25.json, so a space or line break in a name cannot split the record's
    // fields or lines.
    for (unsigned char c : name) {
        if (c > 0x20 && c < 0x7f && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool percentDecode(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow: %2 at the end of the text is refused, %20 is accepted.
        if (i + 2 >= text.size()) return false;
        int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // No file name in a folder is empty or holds a slash or a zero byte, so such a result means
    // damage.
    return !out.empty() && out.find('/') == std::string::npos && out.find('\0') == std::string::npos;
}

bool parseUnsigned(std::string_view text, int base, uint64_t& out) {
    if (text.empty() || text.size() > 20) return false;
    out = 0;
    for (char c : text) {
        int d = base == 16 ? hexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
        if (d < 0) return false;
        uint64_t next = out * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Division undoes the step unless it wrapped. 18446744073709551616 wraps to 0 at its last
        // digit, 0 / 10 is not 1844674407370955161, and the number is refused.
        if (next / static_cast<uint64_t>(base) != out) return false;
        out = next;
    }
    return true;
}

} // namespace

// ---- the record of delivered messages ----

uint64_t PushDeliveryRecord::hashOf(std::string_view bytes) {
    // Hashes are compared with ones stored by earlier runs, so another constant here would make
    // stored entries stop matching their files.
    uint64_t h = 1469598103934665603ull; // 64-bit FNV-1a
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string PushDeliveryRecord::encode(const std::vector<Entry>& entries) {
    std::string out(kRecordHeader);
    out += '\n';
    char buf[48];
    for (const Entry& e : entries) {
        // One line per entry: the hash as 16 hex digits, the size in decimal, then the encoded
        // name, such as 00000000000000ff 12 a.json.
        std::snprintf(buf, sizeof buf, "%016llx %llu ", static_cast<unsigned long long>(e.hash),
                      static_cast<unsigned long long>(e.size));
        out += buf;
        out += percentEncode(e.name);
        out += '\n';
    }
    return out;
}

std::vector<PushDeliveryRecord::Entry> PushDeliveryRecord::decode(std::string_view text, std::string& problem) {
    std::vector<Entry> out;
    size_t lineNo = 0;
    auto damaged = [&](const char* what) {
        if (problem.empty()) problem = "line " + std::to_string(lineNo) + " " + what;
    };
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        if (lineNo == 1) {
            if (line != kRecordHeader) {
                damaged("is not the record's header");
                return {};
            }
            continue;
        }
        // encode ends its lines with a line break, so a last line without one may have lost part
        // of its name and is dropped.
        if (nl == std::string_view::npos) {
            damaged("is cut short");
            break;
        }
        size_t a = line.find(' '), b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        Entry e;
        if (b == std::string_view::npos || !parseUnsigned(line.substr(0, a), 16, e.hash) ||
            !parseUnsigned(line.substr(a + 1, b - a - 1), 10, e.size) || !percentDecode(line.substr(b + 1), e.name)) {
            damaged("is damaged");
            continue;
        }
        if (out.size() < kMaxEntries) out.push_back(std::move(e));
    }
    if (lineNo == 0) damaged("is missing: the file is empty");
    return out;
}

PushDeliveryRecord::PushDeliveryRecord(std::string path) : m_path(std::move(path)) {
    // O_NONBLOCK keeps the open from waiting for a writer should the path be a FIFO; the fstat
    // below then turns it away.
    UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        if (errno != ENOENT) logWarning("push inbox: cannot read " + logSafe(m_path) + ": " + errnoText(errno));
        return;
    }
    struct stat st;
    std::string text;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        logWarning("push inbox: " + logSafe(m_path) + " is not a regular file; it is ignored");
        return;
    }
    if (!readUpTo(fd.get(), kMaxRecordBytes, static_cast<size_t>(st.st_size), text) || text.size() > kMaxRecordBytes) {
        logWarning("push inbox: cannot read " + logSafe(m_path) + ": unreadable or too large; it is ignored");
        return;
    }
    std::string problem;
    m_entries = decode(text, problem);
    if (!problem.empty())
        logWarning("push inbox: the record of delivered messages " + logSafe(m_path) + ": " + problem +
                   "; what could be read is kept");
    for (const Entry& e : m_entries)
        m_names.insert(e.name);
}

bool PushDeliveryRecord::contains(const Entry& e) const {
    // A hash lookup settles names the record lacks; just a known name costs the scan. All three
    // fields must match, so a new message under an old name is not taken for the delivered one.
    if (!hasName(e.name)) return false;
    for (const Entry& x : m_entries)
        if (x == e) return true;
    return false;
}

bool PushDeliveryRecord::save(std::string& error) {
    if (m_entries.empty()) {
        if (::unlink(m_path.c_str()) == 0 || errno == ENOENT) return true;
        error = "cannot remove " + m_path + ": " + errnoText(errno);
        return false;
    }
    // writeFileDurably creates its temp file with O_EXCL, so a leftover of this name would make
    // the save fail.
    std::string tmp = m_path + ".tmp";
    ::unlink(tmp.c_str()); // left by a run that stopped half-way
    return writeFileDurably(tmp, m_path, encode(m_entries), error);
}

size_t PushDeliveryRecord::add(std::vector<Entry> entries, std::string& error) {
    size_t before = m_entries.size();
    // With 4090 entries held and 10 offered, 6 fit: those 6 are saved, error says it is full and 6
    // is returned. The inner min keeps the subtraction from going below zero.
    size_t n = std::min(entries.size(), kMaxEntries - std::min(before, kMaxEntries));
    if (n < entries.size()) error = "it is full";
    if (n == 0) return 0;
    m_entries.insert(m_entries.end(), std::make_move_iterator(entries.begin()),
                     std::make_move_iterator(entries.begin() + static_cast<std::ptrdiff_t>(n)));
    std::string saveError;
    if (!save(saveError)) {
        // Undoes the insertion, so that what could not be saved does not count as recorded;
        // m_names is filled only after the save.
        m_entries.resize(before);
        error = saveError;
        return 0;
    }
    for (size_t i = before; i < m_entries.size(); ++i)
        m_names.insert(m_entries[i].name);
    return n;
}

void PushDeliveryRecord::keepOnly(const std::unordered_set<std::string>& present) {
    size_t before = m_entries.size();
    std::erase_if(m_entries, [&](const Entry& e) { return present.count(e.name) == 0; });
    if (m_entries.size() == before) return;
    m_names.clear();
    for (const Entry& e : m_entries)
        m_names.insert(e.name);
    std::string error;
    if (!save(error)) logWarning("push inbox: cannot update the record of delivered messages: " + logSafe(error));
}

// ---- the inbox ----

PushInbox::PushInbox(std::string dir, int listEveryFrames)
    : m_dir(std::move(dir)), m_listEvery(std::max(1, listEveryFrames)), m_record([&] {
          // m_dir is declared before m_record and so is already set here. Without its trailing
          // slashes, data/push-inbox/ gives data/push-inbox.delivered beside the folder instead of
          // a .delivered inside it.
          std::string d = m_dir;
          while (d.size() > 1 && d.back() == '/')
              d.pop_back();
          return d + ".delivered";
      }()) {}

PushInbox::~PushInbox() { forget(); }

// Drops what is tied to the folder that was open; m_record and the counters stay. Setting
// m_lookAgain makes the next folder be listed whatever its mtime is.
void PushInbox::forget() {
    if (m_stream) ::closedir(m_stream);
    m_stream = nullptr;
    m_look.reset();
    m_rejectedFd.reset();
    m_fd.reset();
    m_queue.clear();
    m_takenDuringLook.clear();
    m_recordSeen.clear();
    m_stuck.clear();
    m_lastMtime.reset();
    m_lookAgain = true;
}

// Keeps a descriptor of the inbox folder, and a new one when the folder was replaced.
bool PushInbox::openFolder() {
    struct stat st;
    if (::stat(m_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (m_fd) forget(); // gone: what was queued went with it
        return false;
    }
    // Device and inode together identify a folder. The open m_fd keeps the old inode in use, so a
    // folder made anew at the same path has a different one.
    if (!m_fd || static_cast<uint64_t>(st.st_dev) != m_dev || static_cast<uint64_t>(st.st_ino) != m_ino) {
        forget();
        m_fd.reset(::open(m_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!m_fd) return false;
        m_dev = static_cast<uint64_t>(st.st_dev);
        m_ino = static_cast<uint64_t>(st.st_ino);
    }
    m_mtime = {static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
    return true;
}

void PushInbox::beginLook() {
    if (m_stream) {
        ::rewinddir(m_stream);
    } else {
        // fdopendir takes the descriptor over and closedir closes it, so the stream gets one of
        // its own and m_fd stays usable.
        int fd = ::openat(m_fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_stream = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!m_stream) {
            if (fd >= 0) ::close(fd);
            return;
        }
    }
    m_look.emplace(++m_listings);
    // This mtime was read before the listing, so a file that arrives during the look and moves it
    // brings on another look.
    m_lastMtime = m_mtime;
    m_lookAgain = false;
    m_takenDuringLook.clear();
    m_recordSeen.clear();
}

void PushInbox::continueLook(int64_t frame) {
    Look& look = *m_look;
    // After the limit m_look stays set and the next poll reads on from the same place: 1200
    // entries take three polls, of 512, 512 and 176.
    for (size_t n = 0; n < kListPerPoll; ++n) {
        // readdir returns null both at the end and on an error; errno tells them apart, and has to
        // be cleared first.
        errno = 0;
        const dirent* e = ::readdir(m_stream);
        if (!e) {
            if (errno != 0) m_lookAgain = true; // a read error: look again rather than lose a name
            endLook(frame);
            return;
        }
        std::string_view name = e->d_name;
        if (!isMessageName(name)) continue;
        std::string s(name);
        // Noted before the stuck test, whose continue would skip it: endLook drops record entries
        // whose names were not noted.
        if (m_record.hasName(s)) m_recordSeen.insert(s);
        if (auto it = m_stuck.find(s); it != m_stuck.end()) {
            it->second = look.number;
            continue;
        }
        // Keeps the smallest names: when the set is full, a name below the largest pushes that one
        // out, and any other is left for a later look.
        if (look.found.size() >= kMaxQueued) {
            look.more = true;
            if (s >= *look.found.rbegin()) continue;
            look.found.erase(std::prev(look.found.end()));
        }
        look.found.insert(std::move(s));
    }
}

// The look has seen the whole folder: what it found is the queue now, less what was taken from
// the old queue meanwhile (the look may have listed a file before it went).
void PushInbox::endLook(int64_t frame) {
    Look look = std::move(*m_look);
    m_look.reset();
    for (const std::string& name : m_takenDuringLook)
        look.found.erase(name);
    m_takenDuringLook.clear();
    m_queue = std::move(look.found);
    if (look.more) m_lookAgain = true;
    // An entry whose number is behind was not seen by this look: when look 4 ends, a 3 goes and a
    // 4 stays.
    std::erase_if(m_stuck, [&](const auto& kv) { return kv.second < look.number; });
    m_record.keepOnly(m_recordSeen);
    m_recordSeen.clear();
    m_lastLookEnd = frame;
}

std::vector<InboxMessage> PushInbox::poll(int64_t frame) {
    std::vector<InboxMessage> out;
    if (!openFolder()) return out; // no folder yet: nothing was ever sent
    bool changed = !m_lastMtime || *m_lastMtime != m_mtime;
    // One look at a time. A new one starts when the mtime moved, when one was asked for, or when
    // m_listEvery frames have passed since the last one ended.
    if (!m_look && (changed || m_lookAgain || frame - m_lastLookEnd >= m_listEvery)) beginLook();
    if (m_look) continueLook(frame);
    std::vector<Taken> taken;
    for (size_t examined = 0; examined < kMaxPerPoll && !m_queue.empty(); ++examined) {
        std::string name = std::move(m_queue.extract(m_queue.begin()).value());
        if (m_look) m_takenDuringLook.insert(name);
        if (auto t = take(name)) taken.push_back(std::move(*t));
    }
    hand(taken, out);
    return out;
}

// What could not be removed is recorded first, all of this frame's in one durable write; what can
// be neither removed nor recorded stays undelivered.
void PushInbox::hand(std::vector<Taken>& taken, std::vector<InboxMessage>& out) {
    std::vector<PushDeliveryRecord::Entry> toRecord;
    for (const Taken& t : taken)
        if (t.toRecord) toRecord.push_back(*t.toRecord);
    std::string error;
    size_t recorded = toRecord.empty() ? 0 : m_record.add(std::move(toRecord), error);
    size_t next = 0;
    for (Taken& t : taken) {
        if (t.toRecord) {
            std::string why = "push inbox: cannot remove " + logSafe(t.message.fileName) + " (" + t.whyNotRemoved + ")";
            // next counts just the messages that needed recording, in the order add got them. If
            // add took 2 of 3, next is 0 and 1 for the two delivered and 2 for the one held back.
            if (next++ >= recorded) {
                logError(why + " nor record its delivery (" + logSafe(error) + "); not delivering it");
                continue;
            }
            logError(why + "; delivering it once");
            // The look under way may have passed its name before the record had it.
            if (m_look) m_recordSeen.insert(t.message.fileName);
        }
        out.push_back(std::move(t.message));
    }
}

void PushInbox::markStuck(const std::string& name) {
    // Both numbers are that of the latest look begun. An entry made during a look survives the end
    // of that look, even if the listing passed the file before.
    m_stuck[name] = m_look ? m_look->number : m_listings;
}

std::optional<PushInbox::Taken> PushInbox::take(const std::string& name) {
    const int dir = m_fd.get();
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt; // gone meanwhile
    if (!S_ISREG(st.st_mode)) {
        reject(name, notRegular(st.st_mode), S_ISDIR(st.st_mode));
        return std::nullopt;
    }
    // No link is followed and nothing waits: what was a regular file a moment ago may not be now.
    UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        int e = errno;
        if (e == ENOENT) return std::nullopt;
        reject(name, e == ELOOP ? notRegular(S_IFLNK) : "cannot be read (" + errnoText(e) + ")");
        return std::nullopt;
    }
    // Asked of the open descriptor, since the name may have been given to something else after
    // fstatat.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        fd.reset();
        reject(name, notRegular(st.st_mode), S_ISDIR(st.st_mode));
        return std::nullopt;
    }
    auto tooLarge = [](uint64_t size) {
        return "too large (" + std::to_string(size) + " bytes; the limit is " +
               std::to_string(PushMessage::kMaxBytes) + ")";
    };
    if (static_cast<uint64_t>(st.st_size) > PushMessage::kMaxBytes) {
        fd.reset();
        reject(name, tooLarge(static_cast<uint64_t>(st.st_size)));
        return std::nullopt;
    }
    std::string text;
    bool readOk = readUpTo(fd.get(), PushMessage::kMaxBytes, static_cast<size_t>(st.st_size), text);
    // Saved before the close in reset can overwrite it.
    int readErr = errno;
    fd.reset();
    if (!readOk) {
        reject(name, "cannot be read (" + errnoText(readErr) + ")");
        return std::nullopt;
    }
    if (text.size() > PushMessage::kMaxBytes) { // it grew after the check
        reject(name, tooLarge(text.size()));
        return std::nullopt;
    }
    PushParseResult r = parsePushMessage(text);
    if (!r.message) {
        reject(name, r.error);
        return std::nullopt;
    }

    PushDeliveryRecord::Entry entry{name, text.size(), PushDeliveryRecord::hashOf(text)};
    if (m_record.contains(entry)) { // delivered by an earlier run; its file could not be removed
        // Later looks then pass over the file instead of reading it again.
        markStuck(name);
        return std::nullopt;
    }
    // Removed before delivery: a message is delivered at most once, even if a handler crashes.
    if (::unlinkat(dir, name.c_str(), 0) == 0) return Taken{{name, std::move(*r.message)}, std::nullopt, {}};
    int e = errno;
    if (e == ENOENT) return std::nullopt; // another reader took it first
    markStuck(name);
    return Taken{{name, std::move(*r.message)}, entry, errnoText(e)};
}

// rejected/ as a real folder inside the inbox, opened without following a link; the descriptor
// is kept while the folder of that name is the one it was.
int PushInbox::rejectedFolder() {
    const int dir = m_fd.get();
    struct stat st;
    // The kept descriptor serves only while the name still leads to the same device and inode;
    // otherwise the folder is opened or made anew.
    if (m_rejectedFd && ::fstatat(dir, kRejected, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        static_cast<uint64_t>(st.st_dev) == m_rejectedDev && static_cast<uint64_t>(st.st_ino) == m_rejectedIno)
        return m_rejectedFd.get();
    m_rejectedFd.reset();
    if (::mkdirat(dir, kRejected, 0755) != 0 && errno != EEXIST) return -1;
    if (::fstatat(dir, kRejected, &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!S_ISDIR(st.st_mode)) {
        std::string aside = "rejected.displaced";
        bool moved = renameToFreeName(dir, kRejected, dir, aside, "");
        logWarning(std::string("push inbox: rejected is ") + kindOf(st.st_mode) + ", not a folder; " +
                   (moved ? "moved it aside as rejected.displaced" : "cannot move it aside"));
        if (!moved || ::mkdirat(dir, kRejected, 0755) != 0) return -1;
    }
    m_rejectedFd.reset(::openat(dir, kRejected, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!m_rejectedFd || ::fstat(m_rejectedFd.get(), &st) != 0) {
        m_rejectedFd.reset();
        return -1;
    }
    m_rejectedDev = static_cast<uint64_t>(st.st_dev);
    m_rejectedIno = static_cast<uint64_t>(st.st_ino);
    return m_rejectedFd.get();
}

void PushInbox::reject(const std::string& name, const std::string& why, bool isFolder) {
    ++m_rejected;
    const int dir = m_fd.get();
    std::string where;
    int rejected = rejectedFolder();
    // Moving is tried first, then deletion. AT_REMOVEDIR removes a folder only when it is empty,
    // so a full one that cannot be moved ends up stuck.
    if (rejected >= 0 && renameToFreeName(dir, name, rejected, name, std::string(kSuffix))) {
        where = "moved to rejected/";
    } else if (::unlinkat(dir, name.c_str(), isFolder ? AT_REMOVEDIR : 0) == 0) {
        where = "removed";
    } else {
        where = "could not be moved or removed";
        // Otherwise each look would queue the file, reject it and log the error again.
        markStuck(name);
    }
    logError("push inbox: rejected " + logSafe(name) + ": " + why + " (" + where + ")");
}

} // namespace kb::sdk
