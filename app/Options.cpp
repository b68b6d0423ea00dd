/*
 * Turns the game's command line into an Options in one pass over the arguments, after a first look
 * for a help request. Each option that takes a value consumes the argument after it, and numbers
 * must fill their whole argument. Checks that involve two options wait until the pass is over, so
 * the options can come in any order. The first problem ends parsing with a message in `error` and
 * no Options.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>

namespace kb::app {

namespace {

// Succeeds only when from_chars reads the text to its end: "12x" stops at the x and fails, as do
// an empty string, a leading space or plus sign, and a number too big for 64 bits.
bool parseInt(const std::string& s, int64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
} // namespace

// `out` is emptied first, so an earlier list never mixes with this one. On failure it may still
// hold the items read before the bad one, so use it only when the result is true.
bool parseFrameList(const std::string& text, std::vector<int64_t>& out) {
    out.clear();
    size_t pos = 0;
    // `<=` rather than `<` lets an empty last item be seen: in "120," the comma is at 3, pos
    // becomes 4, which is the size, and the empty item is refused. Empty text fails the same way.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        const std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int64_t n = 0;
        auto [p, ec] = std::from_chars(item.data(), item.data() + item.size(), n);
        if (item.empty() || ec != std::errc() || p != item.data() + item.size() || n < 1) return false;
        out.push_back(n);
        // No further comma means this was the last item; without the break, npos + 1 would wrap to
        // 0 and start the list again.
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return !out.empty();
}

std::string usage() {
    return "usage: kerbloom [--headless] [--frames N] [--data-dir DIR] [--log FILE] [--script FILE]\n"
           "                [--autopilot] [--ads watch|skip|fail|none] [--screenshot FILE --at-frame N]\n"
           "                [--size WxH] [--content DIR] [--scene NAME] [--stats]\n"
           "                [--layout FILE --layout-at N[,N...]]\n"
           "       kerbloom prefs list|get KEY|set KEY VALUE [--data-dir DIR]\n"
           "       kerbloom push receive|open|inapp [--body TEXT] [--data JSON] [--button ID] [--click NAME] [--data-dir DIR]\n"
           "       kerbloom levels check [--levels 1-60] [--cars 0-4] [--jobs N] [--max-frames N] [--plans wait|paced]\n"
           "                             [--content DIR]\n"
           "kerbloom prefs|push|levels --help tells more of each tool.\n";
}

bool helpRequested(const std::vector<std::string>& args, std::initializer_list<std::string_view> valueOptions) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") return true;
        // Steps over the option's value, so a "-h" there is not taken for a request.
        if (std::find(valueOptions.begin(), valueOptions.end(), args[i]) != valueOptions.end()) ++i;
    }
    return false;
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // Asked before anything is parsed, so help is given even when other arguments are wrong; the
    // remaining fields then keep their defaults.
    if (helpRequested(args, {"--frames", "--at-frame", "--data-dir", "--log", "--script", "--screenshot", "--content",
                             "--scene", "--size", "--ads"})) {
        o.help = true;
        return o;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own index onto the value, so the next turn starts after it. `a` stays
        // bound to the option, which is why messages built later still name it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // `min` is inclusive: --frames accepts 0, --at-frame starts at 1. `error` is set on both
        // ways to fail, so callers just return nullopt.
        auto number = [&](int64_t& out, int64_t min) {
            std::string v;
            if (!value(v)) return false;
            if (!parseInt(v, out) || out < min) {
                error = a + " needs a whole number of at least " + std::to_string(min) + ", not '" + v + "'";
                return false;
            }
            return true;
        };
        if (a == "--headless") o.headless = true;
        else if (a == "--autopilot") o.autopilot = true;
        else if (a == "--stats") o.stats = true;
        else if (a == "--frames") { if (!number(o.frames, 0)) return std::nullopt; }
        else if (a == "--at-frame") { if (!number(o.screenshotFrame, 1)) return std::nullopt; }
        else if (a == "--data-dir") { if (!value(o.dataDir)) return std::nullopt; }
        else if (a == "--log") { if (!value(o.logFile)) return std::nullopt; }
        else if (a == "--script") { if (!value(o.scriptFile)) return std::nullopt; }
        else if (a == "--screenshot") { if (!value(o.screenshot)) return std::nullopt; }
        else if (a == "--content") { if (!value(o.contentDir)) return std::nullopt; }
        else if (a == "--scene") { if (!value(o.startScene)) return std::nullopt; }
        else if (a == "--layout") { if (!value(o.layoutFile)) return std::nullopt; }
        else if (a == "--layout-at") {
            std::string v;
            if (!value(v)) return std::nullopt;
            if (!parseFrameList(v, o.layoutFrames)) {
                error = "--layout-at needs frame numbers of at least 1 joined by commas, not '" + v + "'";
                return std::nullopt;
            }
        }
        else if (a == "--size") {
            std::string v;
            if (!value(v)) return std::nullopt;
            size_t x = v.find('x');
            int64_t w = 0, h = 0;
            // "1280x720" splits at index 4 into 1280 and 720. A missing side gives an empty
            // string, which parseInt refuses, and a second x fails in the height. The limits,
            // 160x120 up to 8192x8192, are tested on the 64-bit values, so the casts to int below
            // cannot lose anything.
            if (x == std::string::npos || !parseInt(v.substr(0, x), w) || !parseInt(v.substr(x + 1), h) || w < 160 ||
                h < 120 || w > 8192 || h > 8192) {
                error = "--size needs WIDTHxHEIGHT, for example 1280x720, not '" + v + "'";
                return std::nullopt;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--ads") {
            if (!value(o.ads)) return std::nullopt;
            if (o.ads != "watch" && o.ads != "skip" && o.ads != "fail" && o.ads != "none") {
                error = "--ads takes watch, skip, fail or none, not '" + o.ads + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
    }
    if (!o.layoutFile.empty() && o.layoutFrames.empty()) {
        error = "--layout needs --layout-at N[,N...]";
        return std::nullopt;
    }
    // A negative screenshotFrame means --at-frame was not given, since its parser accepts nothing
    // below 1.
    if (!o.screenshot.empty() && o.screenshotFrame < 0) {
        error = "--screenshot needs --at-frame N";
        return std::nullopt;
    }
    if (o.screenshot.empty() && o.screenshotFrame >= 0) {
        error = "--at-frame needs --screenshot FILE";
        return std::nullopt;
    }
    // A negative `frames` sets no last frame, so there is nothing to compare. With --frames 100,
    // --at-frame 100 is accepted and 101 is refused.
    if (!o.screenshot.empty() && o.frames >= 0 && o.screenshotFrame > o.frames) {
        error = "--at-frame " + std::to_string(o.screenshotFrame) + " comes after the last frame (--frames " +
                std::to_string(o.frames) + "), so no screenshot would be written";
        return std::nullopt;
    }
    return o;
}

} // namespace kb::app
