#pragma once
// File helpers shared by the preference tests.
#include "engine/prefs/PrefFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kb::test {

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The complete lines of `text`, without their '\n'.
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

// Names in `dir` that start with `prefix`, sorted.
inline std::vector<std::string> namesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A file with the given entry lines and a correct end marker, so a test reaches the
// line parser rather than the checksum.
inline std::string sealedFile(const std::string& body, int version = PrefFile::kVersion) {
    std::string text = "kerbloom-prefs " + std::to_string(version) + "\n" + body;
    size_t lines = 0;
    for (char c : body) lines += c == '\n';
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", PrefFile::checksum(text));
    return text + "end " + std::to_string(lines) + " " + crc + "\n";
}

} // namespace kb::test
