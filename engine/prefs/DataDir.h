#pragma once
#include <string>

namespace kb {

// Where the preference store and the push inbox live when the command line names no
// folder: $XDG_DATA_HOME/kerbloom when that variable holds an absolute path, else
// ~/.local/share/kerbloom (the home folder from $HOME, else from the user database).
// The folder is created if missing; a failure to create it is logged and the path is
// returned all the same, so whoever uses it can say what it could not write.
std::string defaultDataDir();

// Creates `dir` and its parents if missing. False, with `why` filled in, when it is
// not a folder afterwards. Logs nothing: the caller knows what the folder was for.
[[nodiscard]] bool makeDataDir(const std::string& dir, std::string& why);

} // namespace kb
