#pragma once
// Programmer errors go through a replaceable hook (tests turn them into failures,
// the game logs them). Misuse at run time logs and returns a safe value instead.
#include <functional>
#include <string_view>

namespace kb {
using AssertHook = std::function<void(std::string_view expr, std::string_view message, const char* file, int line)>;
void setAssertHook(AssertHook hook);
void assertFailed(std::string_view expr, std::string_view message, const char* file, int line);
} // namespace kb

#define KB_ASSERT(cond, msg)                                                                                 \
    do {                                                                                                     \
        if (!(cond)) ::kb::assertFailed(#cond, msg, __FILE__, __LINE__);                                     \
    } while (0)
