// Test entry: a programmer error inside the engine fails the running test instead of aborting.
#include "engine/core/Assert.h"

#include <gtest/gtest.h>

#include <string>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    kb::setAssertHook([](std::string_view expr, std::string_view msg, const char* file, int line) {
        ADD_FAILURE_AT(file, line) << "assertion failed: " << expr << " (" << msg << ")";
    });
    return RUN_ALL_TESTS();
}
