#include "PushCommand.h"

#include "PushMessage.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kb::sdk {

std::string pushUsage() {
    return "usage: kerbloom push receive [--body TEXT] [--data JSON] [--data-dir DIR]\n"
           "       kerbloom push open [--body TEXT] [--data JSON] [--button ID] [--data-dir DIR]\n"
           "       kerbloom push inapp --click NAME [--data-dir DIR]\n"
           "  --data is a JSON object, the notification's additional data (e.g. '{\"level\": 1}').\n";
}

namespace {

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Names sort by time, so the game delivers messages in the order they were sent.
std::string uniqueStem() {
    static std::atomic<unsigned> counter{0};
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%020lld-%d-%04u", static_cast<long long>(ns),
                  static_cast<int>(::getpid()), counter.fetch_add(1) % 10000);
    return buf;
}

} // namespace

std::string writeInboxFile(const std::string& inboxDir, const std::string& text, std::string& error) {
    std::error_code ec;
    fs::create_directories(inboxDir, ec);
    if (ec) {
        error = "cannot create " + inboxDir + ": " + ec.message();
        return {};
    }
    std::string stem = uniqueStem();
    std::string tmp = inboxDir + "/." + stem + ".tmp";
    std::string final = inboxDir + "/" + stem + ".json";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + tmp + ": " + std::strerror(errno);
        return {};
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    int saved = errno;
    ::close(fd);
    if (!ok || ::rename(tmp.c_str(), final.c_str()) != 0) {
        if (ok) saved = errno;
        ::unlink(tmp.c_str());
        error = "cannot write " + final + ": " + std::strerror(saved);
        return {};
    }
    // The rename itself lasts only once the folder is on disk.
    int dfd = ::open(inboxDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return final;
}

int pushCommand(const std::vector<std::string>& argsIn, const std::string& dataDirIn, std::ostream& out,
                std::ostream& err) {
    std::vector<std::string> args = argsIn;
    if (!args.empty() && args[0] == "push") args.erase(args.begin());
    if (args.empty()) {
        err << "push: say what to deliver\n" << pushUsage();
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << pushUsage();
        return 0;
    }
    auto kind = parsePushMessageKind(args[0]);
    if (!kind) {
        err << "push: unknown kind '" << args[0] << "' (receive, open or inapp)\n" << pushUsage();
        return 2;
    }
    PushMessage m;
    m.kind = *kind;
    std::string dataDir = dataDirIn;
    bool haveClick = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (opt != "--data-dir" && opt != "--body" && opt != "--data" && opt != "--button" &&
            opt != "--click") {
            err << "push: unknown option " << opt << "\n" << pushUsage();
            return 2;
        }
        if (i + 1 >= args.size()) {
            err << "push: " << opt << " needs a value\n" << pushUsage();
            return 2;
        }
        const std::string& value = args[++i];
        bool inapp = m.kind == PushMessageKind::InApp;
        if (opt == "--data-dir") {
            dataDir = value;
        } else if (opt == "--body" && !inapp) {
            m.body = value;
        } else if (opt == "--data" && !inapp) {
            auto parsed = PushDictionary::parse(value, nullptr, false);
            if (parsed.is_discarded() || !parsed.is_object()) {
                err << "push: --data must be a JSON object, such as '{\"level\": 1}'\n";
                return 2;
            }
            m.data = std::move(parsed);
        } else if (opt == "--button" && m.kind == PushMessageKind::Open) {
            if (value.empty()) {
                err << "push: --button needs an action id\n";
                return 2;
            }
            m.button = value;
        } else if (opt == "--click" && inapp) {
            m.click = value;
            haveClick = true;
        } else {
            err << "push: " << opt << " does not apply to " << (inapp ? "an " : "a ")
                << pushMessageKindName(m.kind) << " message\n"
                << pushUsage();
            return 2;
        }
    }
    if (m.kind == PushMessageKind::InApp && !haveClick) {
        err << "push: an inapp message needs --click NAME\n" << pushUsage();
        return 2;
    }
    if (dataDir.empty()) {
        err << "push: no data dir (--data-dir DIR)\n";
        return 2;
    }
    // What the game will accept is decided by one parser: check the text with it before writing.
    std::string text = m.toJson();
    PushParseResult check = parsePushMessage(text);
    if (!check.message) {
        err << "push: the message would be rejected: " << check.error << "\n";
        return 2;
    }
    std::string error;
    std::string path = writeInboxFile(dataDir + "/push-inbox", text, error);
    if (path.empty()) {
        err << "push: " << error << "\n";
        return 1;
    }
    out << "push: queued " << pushMessageKindName(m.kind) << " message " << path << "\n";
    return 0;
}

int pushCommand(const std::vector<std::string>& args, const std::string& dataDir) {
    return pushCommand(args, dataDir, std::cout, std::cerr);
}

} // namespace kb::sdk
