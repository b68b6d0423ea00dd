#include "PushInbox.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace kb::sdk {

PushInbox::PushInbox(std::string dir, int listEveryFrames)
    : m_dir(std::move(dir)), m_listEvery(std::max(1, listEveryFrames)) {}

void PushInbox::reject(const fs::path& file, const std::string& why) {
    ++m_rejected;
    std::error_code ec;
    fs::create_directories(rejectedDir(), ec);
    fs::path target = fs::path(rejectedDir()) / file.filename();
    for (int i = 1; fs::exists(target, ec) && i < 1000; ++i)
        target = fs::path(rejectedDir()) /
                 (file.stem().string() + "-" + std::to_string(i) + file.extension().string());
    ec.clear();
    fs::rename(file, target, ec);
    std::string where = "moved to rejected/";
    if (ec) {
        fs::remove(file, ec);
        where = ec ? "could not be moved or removed" : "removed";
        if (ec) m_stuck.push_back(file.filename().string());
    }
    logError("push inbox: rejected " + file.filename().string() + ": " + why + " (" + where + ")");
}

std::vector<InboxMessage> PushInbox::poll(int64_t frame) {
    std::vector<InboxMessage> out;
    std::error_code ec;
    auto mtime = fs::last_write_time(m_dir, ec);
    if (ec) return out; // no folder yet: nothing was ever sent
    bool changed = !m_lastMtime || *m_lastMtime != mtime;
    if (!changed && !m_listNext && frame - m_lastListFrame < m_listEvery) return out;
    m_lastMtime = mtime;
    m_lastListFrame = frame;
    m_listNext = false;
    ++m_listings;

    std::vector<fs::path> files;
    for (fs::directory_iterator it(m_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::string name = p.filename().string();
        if (name.empty() || name[0] == '.' || p.extension() != ".json") continue; // temp files of a writer
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        if (std::find(m_stuck.begin(), m_stuck.end(), name) != m_stuck.end()) continue;
        files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    if (files.size() > kMaxPerPoll) {
        files.resize(kMaxPerPoll);
        m_listNext = true;
    }

    for (const fs::path& file : files) {
        std::error_code fe;
        auto size = fs::file_size(file, fe);
        if (fe) continue; // gone meanwhile
        if (size > PushMessage::kMaxBytes) {
            reject(file, "too large (" + std::to_string(size) + " bytes; the limit is " +
                             std::to_string(PushMessage::kMaxBytes) + ")");
            continue;
        }
        std::string text;
        {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                reject(file, "cannot be read");
                continue;
            }
            text.resize(PushMessage::kMaxBytes + 1);
            in.read(text.data(), static_cast<std::streamsize>(text.size()));
            text.resize(static_cast<size_t>(in.gcount()));
        }
        PushParseResult r = parsePushMessage(text);
        if (!r.message) {
            reject(file, r.error);
            continue;
        }
        // Removed before delivery: a message is delivered at most once, even if a handler crashes.
        fs::remove(file, fe);
        if (fe) {
            logError("push inbox: cannot remove " + file.filename().string() + " (" + fe.message() +
                     "); delivering it once");
            m_stuck.push_back(file.filename().string());
        }
        out.push_back({file.filename().string(), std::move(*r.message)});
    }
    return out;
}

} // namespace kb::sdk
