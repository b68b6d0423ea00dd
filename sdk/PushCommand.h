#pragma once
// `kerbloom push receive|open|inapp [--body TEXT] [--data JSON] [--button ID] [--click NAME]
//  [--data-dir DIR]`: puts one message in the push inbox of the data dir, atomically, for the
// running game (or the next one started) to deliver.
#include <iosfwd>
#include <string>
#include <vector>

namespace kb::sdk {

// `args` are the words after "push" (a leading "push" is skipped too). Returns 0 when the message
// is in the inbox, 2 for a usage error, 1 when it could not be written; says why on `err`.
int pushCommand(const std::vector<std::string>& args, const std::string& dataDir, std::ostream& out,
                std::ostream& err);
int pushCommand(const std::vector<std::string>& args, const std::string& dataDir);

std::string pushUsage();

// Writes the text as a new inbox file (a dot-named temp file, synced, then renamed into place).
// Returns the file's path, or empty with `error` set.
std::string writeInboxFile(const std::string& inboxDir, const std::string& text, std::string& error);

} // namespace kb::sdk
