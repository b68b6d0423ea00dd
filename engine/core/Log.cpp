/*
 * Sends each log line either to the calling thread's innermost HeldLines or, when it has none, to
 * the registered sinks in the order they were added. Holders are per thread and need no lock; the
 * sink table is shared by the process under one mutex, which stays locked while the sinks run.
 * LogCapture is such a sink, with a second mutex for its own lines. log() escapes nothing, so
 * outside text has to pass through logSafe() before it is built into a line.
 */
#include "Log.h"

#include <algorithm>
#include <map>
#include <utility>

namespace kb {
namespace {
struct Sinks {
    std::mutex mutex;
    std::map<int, LogSinkFn> sinks;
    int next = 1;
};
Sinks& sinks() {
    static Sinks s;
    return s;
}
thread_local HeldLines* t_held = nullptr;
} // namespace

// Holders nest as a stack: each saves the one it hides and its destructor puts that one back, so
// they must end in reverse order on the thread that made them. Lines not taken by then are
// dropped.
HeldLines::HeldLines() : m_outer(t_held) { t_held = this; }
HeldLines::~HeldLines() { t_held = m_outer; }
std::vector<std::string> HeldLines::take() { return std::exchange(m_lines, {}); }

// With a holder still alive on this thread, the lines go into that holder, not to the sinks.
void writeLines(const std::vector<std::string>& lines) {
    for (const auto& l : lines) log(l);
}

void log(std::string_view line) {
    if (t_held) {
        t_held->m_lines.emplace_back(line);
        return;
    }
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    // The mutex is not recursive, so a sink must not add or remove sinks, or log a line that no
    // holder keeps.
    for (auto& [id, fn] : s.sinks) fn(line);
}
void logWarning(std::string_view message) { log(std::string("warning: ") + std::string(message)); }
void logError(std::string_view message) { log(std::string("error: ") + std::string(message)); }

int addLogSink(LogSinkFn sink) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    int id = s.next++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void removeLogSink(int id) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

LogCapture::LogCapture() {
    m_id = addLogSink([this](std::string_view line) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    });
}
// Removal waits for the sink mutex, so no other thread is still inside the callback when the
// members it uses go away.
LogCapture::~LogCapture() { removeLogSink(m_id); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
}
bool LogCapture::contains(std::string_view line) const { return count(line) > 0; }
int LogCapture::count(std::string_view line) const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), line));
}
int LogCapture::indexOf(std::string_view line, int from) const {
    std::lock_guard lock(m_mutex);
    for (size_t i = std::max(0, from); i < m_lines.size(); ++i)
        if (m_lines[i] == line) return static_cast<int>(i);
    return -1;
}
int LogCapture::countStartingWith(std::string_view prefix) const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (auto& l : m_lines)
        if (std::string_view(l).substr(0, prefix.size()) == prefix) ++n;
    return n;
}
void LogCapture::clear() {
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

} // namespace kb

namespace kb {
namespace {
// Length of the well-formed UTF-8 sequence at s[i] (2 to 4) and its code point, or 0.
size_t utf8Sequence(std::string_view s, size_t i, char32_t& cp) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    // Leads c0 and c1 could only start overlong forms, and f5 upwards would pass U+10FFFF.
    size_t len = b0 >= 0xc2 && b0 <= 0xdf ? 2 : b0 >= 0xe0 && b0 <= 0xef ? 3 : b0 >= 0xf0 && b0 <= 0xf4 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    cp = b0 & (len == 2 ? 0x1f : len == 3 ? 0x0f : 0x07);
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
        // Each continuation byte adds six bits: e2 82 ac gives 0x2, 0x82, then 0x20ac.
        cp = (cp << 6) | (byte(i + k) & 0x3f);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
        (cp >= 0xd800 && cp <= 0xdfff))
        return 0;
    return len;
}

bool escapedCodePoint(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 || (cp >= 0x202a && cp <= 0x202e) ||
           (cp >= 0x2066 && cp <= 0x2069);
}
} // namespace

std::string logSafe(std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        size_t len = c >= 0x80 ? utf8Sequence(text, i, cp) : 1;
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else if (c == '\n' || c == '\r' || c == '\t') {
            out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
        } else if (len == 0 || c < 0x80) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
            // A bad sequence has length 0, which would loop forever. Stepping one byte also gives
            // the next one its own chance: e2 28 becomes \xe2 followed by a plain parenthesis.
            len = 1;
        } else if (escapedCodePoint(cp)) {
            out += "\\u";
            // Four digits are enough, as escapedCodePoint() accepts nothing above U+2069.
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hex[(cp >> shift) & 0xf];
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

} // namespace kb
