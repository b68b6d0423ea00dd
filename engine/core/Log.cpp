#include "Log.h"

#include <algorithm>
#include <map>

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
} // namespace

void log(std::string_view line) {
    auto& s = sinks();
    std::lock_guard lock(s.mutex);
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
