// kb_soak: the attract mode over many levels in one process, with a report (scripts/soak).
//   kb_soak [--levels A-B] [--passes N] [--fills watch,none,fail] [--second-chance-every N]
//           [--data-dir DIR] [--log FILE] [--report FILE] [--max-frames-per-level N]
//           [--max-rss-growth-kb N] [--max-heap-growth-kb N] [--progress]
// Exit 0 when every level of every pass was cleared, the log has no unexpected "error:" line and
// the last pass's highest resident set (and heap in use) at a level start is no more than its limit
// (when one is given) above the first pass's; 1 otherwise; 2 for bad arguments. The first pass
// loads every scene for the first time, so its peak, not its first levels, is what the last pass is
// held to.
#include "SoakRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace kb;

namespace {

bool parseInt(const std::string& s, long& out) {
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0';
}

int usage(const std::string& why) {
    std::cerr << "kb_soak: " << why << "\n"
              << "usage: kb_soak [--levels A-B] [--passes N] [--fills watch,none,fail] [--second-chance-every N]\n"
                 "               [--data-dir DIR] [--log FILE] [--report FILE] [--max-frames-per-level N]\n"
                 "               [--max-rss-growth-kb N] [--max-heap-growth-kb N] [--progress]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    soak::SoakOptions o;
    std::string report;
    long maxGrowth = -1, maxHeapGrowth = -1;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (a == "--progress") {
            o.progress = true;
        } else if (a == "--levels") {
            if (!value(v)) return usage("--levels needs A-B");
            auto dash = v.find('-');
            long lo = 0, hi = 0;
            if (dash == std::string::npos || !parseInt(v.substr(0, dash), lo) || !parseInt(v.substr(dash + 1), hi))
                return usage("--levels needs A-B");
            o.firstLevel = static_cast<int>(lo);
            o.lastLevel = static_cast<int>(hi);
        } else if (a == "--passes") {
            if (!value(v) || !parseInt(v, n) || n < 1) return usage("--passes needs a number from 1");
            o.passes = static_cast<int>(n);
        } else if (a == "--fills") {
            if (!value(v)) return usage("--fills needs a list");
            o.fills.clear();
            size_t start = 0;
            while (start <= v.size()) {
                size_t comma = v.find(',', start);
                std::string one = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                auto mode = sdk::parseFillMode(one);
                if (!mode) return usage("unknown fill mode '" + one + "'");
                o.fills.push_back(*mode);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (a == "--second-chance-every") {
            if (!value(v) || !parseInt(v, n) || n < 0) return usage("--second-chance-every needs a number");
            o.secondChanceEvery = static_cast<int>(n);
        } else if (a == "--max-frames-per-level") {
            if (!value(v) || !parseInt(v, n) || n < 1) return usage("--max-frames-per-level needs a number");
            o.maxFramesPerLevel = n;
        } else if (a == "--max-rss-growth-kb") {
            if (!value(v) || !parseInt(v, n) || n < 0) return usage("--max-rss-growth-kb needs a number");
            maxGrowth = n;
        } else if (a == "--max-heap-growth-kb") {
            if (!value(v) || !parseInt(v, n) || n < 0) return usage("--max-heap-growth-kb needs a number");
            maxHeapGrowth = n;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return usage("--data-dir needs a folder");
        } else if (a == "--log") {
            if (!value(o.logFile)) return usage("--log needs a file");
        } else if (a == "--report") {
            if (!value(report)) return usage("--report needs a file");
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }
    bool scratch = o.dataDir.empty();
    if (scratch) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kerbloom-soak-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return usage("cannot make a scratch data dir");
        o.dataDir = tmpl;
    }

    soak::SoakResult r = soak::runSoak(o);
    std::string text = soak::formatReport(o, r);
    std::cout << text;
    if (!report.empty()) std::ofstream(report) << text;
    if (scratch) {
        std::error_code ec;
        std::filesystem::remove_all(o.dataDir, ec);
    }

    bool ok = r.completed && r.unexpectedErrors.empty();
    if (maxGrowth >= 0 && o.passes > 1) {
        long growth = soak::passPeakKb(r, o.passes) - soak::passPeakKb(r, 1);
        if (growth > maxGrowth) {
            std::cout << "kb_soak: the last pass's resident set peaked " << growth << " kB above the first's\n";
            ok = false;
        }
    }
    if (maxHeapGrowth >= 0 && o.passes > 1) {
        long growth = soak::passHeapPeakKb(r, o.passes) - soak::passHeapPeakKb(r, 1);
        if (growth > maxHeapGrowth) {
            std::cout << "kb_soak: the last pass's heap in use peaked " << growth << " kB above the first's\n";
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
