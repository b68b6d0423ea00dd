#pragma once
// The debug log: every line the game writes, exactly as written, one a line.
// The engine's own problems are lines too, starting with "warning: " or "error: ".
// Sinks are process-wide; tests attach a LogCapture to read what was written.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

void log(std::string_view line);
void logWarning(std::string_view message);
void logError(std::string_view message);

using LogSinkFn = std::function<void(std::string_view)>;
int addLogSink(LogSinkFn sink);
void removeLogSink(int id);

// Collects every line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view line) const;
    int count(std::string_view line) const;
    // Index of the first line equal to `line` at or after `from`, or -1.
    int indexOf(std::string_view line, int from = 0) const;
    int countStartingWith(std::string_view prefix) const;
    void clear();

private:
    int m_id;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace kb
