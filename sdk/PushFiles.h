#pragma once
// File handling that the push inbox and the push tool share: a descriptor that closes itself, and
// the durable replacement of a file (temp file, fsync, rename, fsync of the folder).
#include <string>
#include <utility>

namespace kb::sdk {

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1);

  private:
    int m_fd = -1;
};

// Writes `text` to `tmpPath` (created new, never through a link), syncs it, renames it over
// `finalPath` and syncs the folder: after a crash `finalPath` holds all of its old text or all of
// the new. On failure the temp file is gone and `error` says which step failed and why.
bool writeFileDurably(const std::string& tmpPath, const std::string& finalPath, const std::string& text,
                      std::string& error);

} // namespace kb::sdk
