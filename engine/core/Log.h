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

// Text from outside the game (a notification's body, a click name, a file name, a message's data)
// as it goes into a log line: anything that could end the line, start a forged one, write a NUL or
// drive a terminal comes out as an escape, and everything else — printable ASCII and well-formed
// UTF-8 — exactly as it is, so the log's fixed lines read the same for ordinary text.
//   \n \r \t      those three
//   \xHH         other C0 controls, DEL, and every byte that is not part of well-formed UTF-8
//   \uHHHH       C1 controls (U+0080-U+009F), the line and paragraph separators U+2028-U+2029, and
//                the bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069)
// A backslash stays as it is: the point is one line per line, not a reversible encoding.
std::string logSafe(std::string_view text);

using LogSinkFn = std::function<void(std::string_view)>;
int addLogSink(LogSinkFn sink);
void removeLogSink(int id);

// While it lives, the lines its thread writes are kept instead of written; release() writes them.
// For work done on a worker thread whose lines belong at a fixed point of the main thread's frame,
// where they would have come had the work run there.
class HeldLines {
public:
    HeldLines();
    ~HeldLines();
    HeldLines(const HeldLines&) = delete;
    HeldLines& operator=(const HeldLines&) = delete;
    // Takes the lines out; they are written when the caller calls writeLines() with them.
    std::vector<std::string> take();

private:
    HeldLines* m_outer;
    std::vector<std::string> m_lines;
    friend void log(std::string_view line);
};
void writeLines(const std::vector<std::string>& lines);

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
