/*
 * Picks the data folder and creates it. defaultDataDir() asks homeDir() only when XDG_DATA_HOME
 * gives no absolute path, falls back to the working directory when no home is known, and logs the
 * reason makeDataDir() hands back.
 */
#include "DataDir.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kb {
namespace {

// An unset variable and an empty one both come back empty, so callers need one test.
std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string homeDir() {
    std::string home = envOr("HOME");
    if (!home.empty()) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found null, hence both tests; pw_dir points into buf,
    // so it is copied out on return.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

std::string defaultDataDir() {
    // The XDG rules call a relative XDG_DATA_HOME invalid: it is ignored.
    std::string xdg = envOr("XDG_DATA_HOME");
    std::string dir;
    if (!xdg.empty() && xdg.front() == '/') {
        dir = xdg + "/kerbloom";
    } else {
        std::string home = homeDir();
        if (home.empty()) {
            std::error_code ec;
            dir = (std::filesystem::current_path(ec) / "kerbloom-data").string();
            logWarning("no home folder is known for this user; keeping the game's data in " + dir);
        } else {
            dir = home + "/.local/share/kerbloom";
        }
    }
    std::string why;
    if (!makeDataDir(dir, why)) logError("cannot create the data folder " + dir + " (" + why + ")");
    return dir;
}

bool makeDataDir(const std::string& dir, std::string& why) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    std::filesystem::create_directories(dir, ec);
    // A separate code, so that this check does not overwrite the error from create_directories
    // that why reports.
    std::error_code again;
    if (std::filesystem::is_directory(dir, again)) return true;
    why = ec ? ec.message() : std::string("something that is not a folder is in the way");
    return false;
}

} // namespace kb
