/*
 * Turns command-line words into one JSON message file under the data dir. pushCommand takes the
 * kind from the first word, readOptions walks the option and value pairs and lets applyOption fill
 * a PushRequest, and queue serialises the message, parses it back and stores it through
 * writeInboxFile. The kind has to be in the request before the options are read, because it
 * decides which of them apply. Nothing is written to disk until the whole command line and the
 * finished text have been accepted.
 */
#include "PushCommand.h"

#include "PushFiles.h"
#include "PushMessage.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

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

// Names sort by time, so the game delivers messages in the order they were sent.
std::string uniqueStem() {
    // The counter separates names made within one clock tick; the pid does the same for names from
    // different processes.
    static std::atomic<unsigned> counter{0};
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    char buf[64];
    // Zero padding to a fixed width makes text order match number order: unpadded, 10 would sort
    // before 9. The counter wraps from 9999 to 0000, which keeps it at four digits.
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
    std::string final = inboxDir + "/" + stem + ".json";
    // The temp file sits in the same folder so that the rename stays within one file system, where
    // it is atomic.
    if (!writeFileDurably(inboxDir + "/." + stem + ".tmp", final, text, error)) return {};
    return final;
}

namespace {

// What the command line asks for: the message and where to queue it.
struct PushRequest {
    PushMessage message;
    std::string dataDir;
    // Kept apart from the text so that --click with an empty value still counts as given; queue
    // then has the parser judge it.
    bool haveClick = false;
};

// One option and its value; on a refusal says why on err and returns false.
bool applyOption(PushRequest& request, const std::string& opt, const std::string& value, std::ostream& err) {
    PushMessage& m = request.message;
    bool inapp = m.kind == PushMessageKind::InApp;
    if (opt == "--data-dir") {
        request.dataDir = value;
    } else if (opt == "--body" && !inapp) {
        m.body = value;
    } else if (opt == "--data" && !inapp) {
        // Inside the message the data is one level down: it may nest one level less.
        constexpr int kDataDepth = PushMessage::kMaxDepth - 1;
        PushJsonResult parsed = parsePushJson(value, kDataDepth);
        // Asked first: a text refused for its depth may carry no value, and the next test would
        // then blame its type.
        if (parsed.tooDeep) {
            err << "push: --data is nested deeper than " << kDataDepth
                << " levels; the game would reject the message\n";
            return false;
        }
        if (!parsed.value || !parsed.value->is_object()) {
            err << "push: --data must be a JSON object, such as '{\"level\": 1}'\n";
            return false;
        }
        m.data = std::move(parsed.value);
    } else if (opt == "--button" && m.kind == PushMessageKind::Open) {
        if (value.empty()) {
            err << "push: --button needs an action id\n";
            return false;
        }
        m.button = value;
    } else if (opt == "--click" && inapp) {
        m.click = value;
        request.haveClick = true;
    } else {
        // Reached by a known option that the kind does not take, such as --button with receive or
        // --body with inapp.
        err << "push: " << opt << " does not apply to " << (inapp ? "an " : "a ")
            << pushMessageKindName(m.kind) << " message\n"
            << pushUsage();
        return false;
    }
    return true;
}

// Lets readOptions tell an unknown option from one that is misplaced or lacks a value. A new
// option has to be listed here as well as handled in applyOption.
bool isPushOption(const std::string& opt) {
    return opt == "--data-dir" || opt == "--body" || opt == "--data" || opt == "--button" || opt == "--click";
}

// The options after the kind; on a refusal says why on err and returns false.
bool readOptions(PushRequest& request, const std::vector<std::string>& args, std::ostream& err) {
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& opt = args[i];
        if (!isPushOption(opt)) {
            err << "push: unknown option " << opt << "\n" << pushUsage();
            return false;
        }
        // With the words open --body, i is 1 and the size is 2, so the value is missing. A value
        // is taken as it stands: --body --data makes the body the text --data.
        if (i + 1 >= args.size()) {
            err << "push: " << opt << " needs a value\n" << pushUsage();
            return false;
        }
        if (!applyOption(request, opt, args[++i], err)) return false;
    }
    // Options come in any order, so what is missing is known only after the loop.
    if (request.message.kind == PushMessageKind::InApp && !request.haveClick) {
        err << "push: an inapp message needs --click NAME\n" << pushUsage();
        return false;
    }
    if (request.dataDir.empty()) {
        err << "push: no data dir (--data-dir DIR)\n";
        return false;
    }
    return true;
}

int queue(const PushRequest& request, std::ostream& out, std::ostream& err) {
    // What the game will accept is decided by one parser: check the text with it before writing.
    std::string text = request.message.toJson();
    PushParseResult check = parsePushMessage(text);
    if (!check.message) {
        err << "push: the message would be rejected: " << check.error << "\n";
        return 2;
    }
    std::string error;
    std::string path = writeInboxFile(request.dataDir + "/push-inbox", text, error);
    if (path.empty()) {
        err << "push: " << error << "\n";
        return 1;
    }
    out << "push: queued " << pushMessageKindName(request.message.kind) << " message " << path << "\n";
    return 0;
}

} // namespace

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
    PushRequest request;
    request.message.kind = *kind;
    // Set before readOptions, so that --data-dir replaces the caller's folder.
    request.dataDir = dataDirIn;
    if (!readOptions(request, args, err)) return 2;
    return queue(request, out, err);
}

int pushCommand(const std::vector<std::string>& args, const std::string& dataDir) {
    return pushCommand(args, dataDir, std::cout, std::cerr);
}

} // namespace kb::sdk
