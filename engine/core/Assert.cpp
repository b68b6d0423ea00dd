/*
 * Sends failed assertions to the installed hook, or else logs them and, without NDEBUG, aborts.
 */
#include "Assert.h"

#include "Log.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kb {
namespace {
AssertHook& hook() {
    // Built on first use, so static initialisers elsewhere can already set it or assert.
    static AssertHook h;
    return h;
}
} // namespace

void setAssertHook(AssertHook h) { hook() = std::move(h); }

void assertFailed(std::string_view expr, std::string_view message, const char* file, int line) {
    // A hook that returns lets execution continue past the failed check.
    if (hook()) {
        hook()(expr, message, file, line);
        return;
    }
    std::string text = std::string("assertion failed: ") + std::string(expr) + " (" + std::string(message) +
                       ") at " + file + ":" + std::to_string(line);
    logError(text);
#ifndef NDEBUG
    std::fprintf(stderr, "%s\n", text.c_str());
    std::abort();
#endif
}
} // namespace kb
