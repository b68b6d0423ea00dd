#pragma once
// A scratch folder for a benchmark that works on files, removed with everything in it at the end:
// under $KB_BENCH_DIR, or else the temp folder, so that it can be put on the file system the
// game's data dir lives on. path() is empty when it could not be made.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace kb::bench {

class BenchDir {
public:
    BenchDir() {
        namespace fs = std::filesystem;
        const char* base = std::getenv("KB_BENCH_DIR");
        std::string tmpl = ((base && *base) ? fs::path(base) : fs::temp_directory_path()).string() +
                           "/kerbloom-bench-XXXXXX";
        m_path = mkdtemp(tmpl.data()) ? tmpl : std::string();
    }
    ~BenchDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace kb::bench
