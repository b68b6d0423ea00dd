#pragma once
// The folder through which push messages reach the game: <dataDir>/push-inbox/*.json, written by
// `kerbloom push` (atomically: a dot-named temp file renamed into place). Main thread only.
//
// What a frame costs does not grow with the backlog. The running game stats the folder every
// frame; when its mtime moved (and again `listEveryFrames` after the last look, for file systems
// with coarse mtimes) it reads the folder once more, at most kListPerPoll entries a frame, into a
// queue in file-name order (the writer's names sort by time). Each frame examines at most
// kMaxPerPoll queued files. The queue holds the kMaxQueued first names; a later look finds the rest.
// Files left while the game was not running are found by the first look.
//
// Only regular files are read, never through a symbolic link and never blocking: a link, FIFO,
// folder, socket or device named *.json is moved to rejected/ with one error line, as is a
// malformed message. rejected/ is always a real folder inside the inbox: whatever else holds its
// name is moved aside to rejected.displaced first.
//
// A message's file is removed before the message is handed out, so it is delivered at most once.
// When it cannot be removed (a read-only inbox), its delivery is first recorded durably in
// <dataDir>/push-inbox.delivered, so that no later run delivers it again; a message that can be
// neither removed nor recorded is not delivered at all.
#include "PushFiles.h"
#include "PushMessage.h"

#include <cstdint>
#include <dirent.h>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kb::sdk {

struct InboxMessage {
    std::string fileName;
    PushMessage message;
};

// Messages that were delivered while their files stayed in the inbox, by name, size and a hash of
// their bytes. A text file, replaced durably on every change; it only holds files that are still
// in the folder, and at most kMaxEntries of them.
class PushDeliveryRecord {
  public:
    static constexpr size_t kMaxEntries = 4096;
    struct Entry {
        std::string name;
        uint64_t size = 0;
        uint64_t hash = 0;
        bool operator==(const Entry&) const = default;
    };
    static uint64_t hashOf(std::string_view bytes);

    // Reads the file, if there is one. A damaged line gets one warning and is dropped.
    explicit PushDeliveryRecord(std::string path);
    const std::string& path() const { return m_path; }

    bool contains(const Entry& e) const;
    bool hasName(const std::string& name) const { return m_names.count(name) > 0; }
    bool full() const { return m_entries.size() >= kMaxEntries; }
    size_t size() const { return m_entries.size(); }
    // Adds the entries that fit (all of them unless it fills up) and writes the file once. Returns
    // how many were added: the first n, or none (and `error`) when the file cannot be written.
    size_t add(std::vector<Entry> entries, std::string& error);
    // Drops the entries whose names are not in `present`, and writes the file if that changed any.
    void keepOnly(const std::unordered_set<std::string>& present);

    // The file's text and its reading, for tests.
    static std::string encode(const std::vector<Entry>& entries);
    static std::vector<Entry> decode(std::string_view text, std::string& problem);

  private:
    bool save(std::string& error);

    std::string m_path;
    std::vector<Entry> m_entries;
    std::unordered_set<std::string> m_names;
};

class PushInbox {
  public:
    static constexpr size_t kMaxPerPoll = 32;    // files examined a frame; the rest wait
    static constexpr size_t kListPerPoll = 512; // folder entries read a frame
    static constexpr size_t kMaxQueued = 4096;   // names waiting at once

    PushInbox(std::string dir, int listEveryFrames);
    ~PushInbox();
    PushInbox(const PushInbox&) = delete;
    PushInbox& operator=(const PushInbox&) = delete;

    const std::string& dir() const { return m_dir; }
    std::string rejectedDir() const { return m_dir + "/rejected"; }
    const PushDeliveryRecord& deliveryRecord() const { return m_record; }

    std::vector<InboxMessage> poll(int64_t frame);
    int listings() const { return m_listings; } // looks at the folder begun
    int rejected() const { return m_rejected; }
    size_t queued() const { return m_queue.size(); }

  private:
    struct Look {
        explicit Look(int n) : number(n) {}
        int number;
        std::set<std::string> found; // the kMaxQueued first names
        bool more = false;           // names past those were left for a later look
    };

    bool openFolder();
    void forget();
    void beginLook();
    void continueLook(int64_t frame);
    void endLook(int64_t frame);
    // A message read from its file: removed, or still there and to be recorded before delivery.
    struct Taken {
        InboxMessage message;
        std::optional<PushDeliveryRecord::Entry> toRecord;
        std::string whyNotRemoved;
    };
    std::optional<Taken> take(const std::string& name);
    void hand(std::vector<Taken>& taken, std::vector<InboxMessage>& out);
    void reject(const std::string& name, const std::string& why, bool isFolder = false);
    int rejectedFolder();
    void markStuck(const std::string& name);

    std::string m_dir;
    int m_listEvery;
    PushDeliveryRecord m_record;
    UniqueFd m_fd; // the inbox folder, while it is there
    uint64_t m_dev = 0, m_ino = 0;
    DIR* m_stream = nullptr; // its listing, rewound for each look
    UniqueFd m_rejectedFd;   // rejected/, while it is the folder of that name
    uint64_t m_rejectedDev = 0, m_rejectedIno = 0;
    std::optional<std::pair<int64_t, int64_t>> m_lastMtime; // at the start of the last look
    std::pair<int64_t, int64_t> m_mtime{0, 0};
    bool m_lookAgain = true;
    int64_t m_lastLookEnd = 0;
    std::optional<Look> m_look;
    std::set<std::string> m_queue;
    std::unordered_set<std::string> m_takenDuringLook;
    std::unordered_set<std::string> m_recordSeen; // names of the record seen by the current look
    // Files that stay in the folder but are done with in this run (delivered but not removable,
    // rejected but not movable), with the number of the last look that saw them.
    std::unordered_map<std::string, int> m_stuck;
    int m_listings = 0;
    int m_rejected = 0;
};

} // namespace kb::sdk
