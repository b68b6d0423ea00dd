#pragma once
// The preference store on disk, in one folder (the data dir):
//
//   prefs              the values (format in PrefFile.h: version header, CRC-32)
//   prefs.bak          the copy that `prefs` replaced at the last save: the last good copy
//   prefs.tmp          the next `prefs` while a save writes it
//   prefs.bak.new      the next prefs.bak while a save makes it
//   prefs.lock         held during a save, so two processes never save at once
//   prefs.corrupt-<n>  a damaged or unreadable `prefs` (or `prefs.bak`), kept for inspection
//
// A save takes the lock, reads `prefs` again, writes the keys this process changed
// over it into prefs.tmp and fsyncs it, hard-links the current `prefs` to prefs.bak,
// renames prefs.tmp over `prefs` and fsyncs the folder. A kill or a power cut at any
// point leaves `prefs` either the old or the new complete file, so a save that
// returned true is never lost, and a save of one process never undoes what another
// saved under keys it did not change itself. When `prefs` is missing or damaged at a
// save there is nothing newer to merge with: the save writes every value this
// process holds, over the last good copy.
//
// Loading happens in the constructor. A damaged or unreadable `prefs` costs exactly
// one error line: it is moved aside (never deleted) and the last good copy is loaded
// and written back at the next save. The store starts empty only when there is no
// good copy at all, and the line says so. Files are opened without blocking and
// only regular files are read, so a FIFO or a device in their place is refused,
// never waited on.
//
// Something in the way at a name only a save uses does not stop the saves: a folder
// at prefs.tmp, prefs.bak.new or prefs.bak is kept aside as <name>.corrupt-<n> (one
// warning line), and when prefs.lock is not a regular file the save locks the data
// folder itself (one warning line a session).
#include "PrefStore.h"

#include <memory>
#include <string>

namespace kb {

class FilePrefStore final : public PrefStore {
public:
    enum class Origin {
        FirstRun,     // neither `prefs` nor a last good copy existed: empty, nothing logged
        MainFile,     // `prefs` loaded
        LastGoodCopy, // `prefs` was missing, damaged or unreadable; prefs.bak loaded (logged)
        Nothing,      // no good copy at all, or the folder is unusable: empty (logged)
    };

    explicit FilePrefStore(std::string dataDir);
    // Saves what is still unsaved, so dropping a store never drops a write.
    ~FilePrefStore() override;
    FilePrefStore(const FilePrefStore&) = delete;
    FilePrefStore& operator=(const FilePrefStore&) = delete;

    const std::string& dataDir() const { return m_dir; }
    const std::string& path() const { return m_path; }
    std::string backupPath() const { return m_path + ".bak"; }
    Origin origin() const { return m_origin; }
    // Why the last save failed; empty after a successful one.
    const std::string& lastSaveError() const { return m_lastFailure; }
    // Off for callers that report a failed save themselves (lastSaveError()): the
    // store's own line promises a retry that only a running game makes.
    void setLogsSaveFailures(bool on) { m_logSaveFailures = on; }

    static constexpr const char* kFileName = "prefs";

protected:
    bool persist(const PrefValues& values, const PrefKeys& changed, PrefValues& stored) override;

private:
    void load();
    bool lock(int& fd, std::string& why);
    bool readForSave(const PrefValues& values, const PrefKeys& changed, PrefValues& merged, std::string& why);
    bool writeFile(const std::string& bytes, std::string& why);
    bool refreshBackup(std::string& why);
    bool failSave(std::string why);

    std::string m_dir;
    std::string m_path;
    Origin m_origin = Origin::FirstRun;
    // A damaged `prefs` that could not be moved aside must not become the backup or be
    // overwritten; a save retries moving it first.
    bool m_mainUntrusted = false;
    bool m_logSaveFailures = true;
    bool m_lockWarned = false;
    int m_failedSaves = 0;
    std::string m_lastFailure;
};

// The store the game runs on: a FilePrefStore in `dataDir`, or in defaultDataDir()
// when `dataDir` is empty.
std::unique_ptr<PrefStore> openPrefStore(const std::string& dataDir);

} // namespace kb
