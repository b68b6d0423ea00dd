// The second process of the preference tests.
//
//   PrefsWriter [--as-nobody] loop DIR START      write START, START+1, ... forever; after each
//                                                 save that returned true, print the value on a
//                                                 line of stdout (the acknowledgement)
//   PrefsWriter [--as-nobody] set DIR KEY VALUE   exit 0 when saved; 3 when the save failed and the
//                                                 value is still in memory, unsaved; 4 otherwise
//   PrefsWriter [--as-nobody] get DIR KEY         print "<present 0|1> <value>"
//
// --as-nobody drops root to the unprivileged "nobody" user first, so a test run as root
// can still meet a folder it may not write (exit 5 when that is impossible). Log lines
// go to stderr.
#include "engine/core/Log.h"
#include "engine/prefs/FilePrefStore.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <string>
#include <unistd.h>

namespace {

// Keys the loop writes each round. The test checks they always come from one save:
// slot<counter % 20> == counter and mirror == -counter.
constexpr int kSlots = 20;

bool parseInt(const char* text, long long& out) {
    const char* end = text + std::strlen(text);
    auto res = std::from_chars(text, end, out);
    return res.ec == std::errc() && res.ptr == end;
}

bool dropToNobody() {
    if (geteuid() != 0) return true; // already unprivileged: permissions apply as they are
    const gid_t nobodyGid = 65534;
    const uid_t nobodyUid = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(nobodyGid) != 0 || setuid(nobodyUid) != 0) {
        std::fprintf(stderr, "cannot become nobody: %s\n", std::strerror(errno));
        return false;
    }
    return true;
}

void writeLine(const std::string& line) {
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(1, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(6); // the test has gone away
        done += static_cast<size_t>(n);
    }
}

int loop(const std::string& dir, long long start) {
    kb::FilePrefStore store(dir);
    for (long long i = start; i <= INT32_MAX; ++i) {
        auto v = static_cast<int32_t>(i);
        store.setInt("counter", v);
        store.setInt("mirror", -v);
        store.setInt("slot" + std::to_string(v % kSlots), v);
        if (!store.save()) return 4;
        writeLine(std::to_string(v));
    }
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: PrefsWriter [--as-nobody] loop DIR START | set DIR KEY VALUE | get DIR KEY\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    kb::addLogSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });
    int a = 1;
    if (a < argc && std::strcmp(argv[a], "--as-nobody") == 0) {
        if (!dropToNobody()) return 5;
        ++a;
    }
    if (argc - a < 3) return usage();
    std::string mode = argv[a], dir = argv[a + 1];
    long long n = 0;
    if (mode == "loop" && argc - a == 3 && parseInt(argv[a + 2], n)) return loop(dir, n);
    if (mode == "set" && argc - a == 4 && parseInt(argv[a + 3], n)) {
        kb::FilePrefStore store(dir);
        auto value = static_cast<int32_t>(n);
        store.setInt(argv[a + 2], value);
        if (store.save()) return 0;
        return store.dirty() && store.getInt(argv[a + 2]) == value ? 3 : 4;
    }
    if (mode == "get" && argc - a == 3) {
        kb::FilePrefStore store(dir);
        writeLine(std::string(store.hasKey(argv[a + 2]) ? "1 " : "0 ") + std::to_string(store.getInt(argv[a + 2])));
        return 0;
    }
    return usage();
}
