#pragma once
// The folder through which push messages reach the game: <dataDir>/push-inbox/*.json, written by
// `kerbloom push` (atomically: a dot-named temp file renamed into place). The running game polls
// it every frame — a stat of the folder; a listing only when its mtime moved, and at least every
// few frames — so files left while the game was not running are found at the first poll.
// Good messages come back in file-name order (the writer's names sort by time) and their files go;
// bad ones are moved to rejected/ with one error line each. Main thread only.
#include "PushMessage.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kb::sdk {

struct InboxMessage {
    std::string fileName;
    PushMessage message;
};

class PushInbox {
  public:
    static constexpr size_t kMaxPerPoll = 32; // the rest waits for the next frame

    PushInbox(std::string dir, int listEveryFrames);
    const std::string& dir() const { return m_dir; }
    std::string rejectedDir() const { return m_dir + "/rejected"; }

    std::vector<InboxMessage> poll(int64_t frame);
    int listings() const { return m_listings; }
    int rejected() const { return m_rejected; }

  private:
    void reject(const std::filesystem::path& file, const std::string& why);

    std::string m_dir;
    int m_listEvery;
    bool m_listNext = true;
    int64_t m_lastListFrame = 0;
    std::optional<std::filesystem::file_time_type> m_lastMtime;
    int m_listings = 0;
    int m_rejected = 0;
    std::vector<std::string> m_stuck; // files that could be neither removed nor moved: never again
};

} // namespace kb::sdk
