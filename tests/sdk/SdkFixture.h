#pragma once
// A headless engine with the SDK stand-ins installed; frames drive the SDK as in the game.
#include "tests/support/SceneFixture.h"
#include "tests/support/WorkerModeUnderTest.h"

#include "engine/core/Assert.h"
#include "sdk/MainThreadQueue.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SdkWorker.h"
#include "sdk/SimulatedAdNetwork.h"

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace kb::test {

class SdkFixture : public SceneFixture {
  protected:
    sdk::SdkRuntime& install(sdk::SdkConfig config = sdk::SdkConfig::forTests()) {
#ifdef KB_TEST_SDK_MAIN_LOOP
        config.workerMode = kWorkerModeUnderTest;
#endif
        m_runtime = &sdk::installSdk(eng(), std::move(config));
        return *m_runtime;
    }
    sdk::SdkRuntime& rt() { return *m_runtime; }
    sdk::SimulatedAdNetwork& net() { return m_runtime->ads(); }
    void frames(int n) { eng().stepFrames(n); }

    sdk::SdkRuntime* m_runtime = nullptr;
};

// Inside its scope a failed assertion is counted instead of failing the test; the hook that the
// test entry installs comes back afterwards.
class ExpectAsserts {
  public:
    ExpectAsserts() {
        setAssertHook([this](std::string_view, std::string_view, const char*, int) { ++m_count; });
    }
    ~ExpectAsserts() {
        setAssertHook([](std::string_view expr, std::string_view msg, const char* file, int line) {
            ADD_FAILURE_AT(file, line) << "assertion failed: " << expr << " (" << msg << ")";
        });
    }
    int count() const { return m_count.load(); }

  private:
    std::atomic<int> m_count{0};
};

} // namespace kb::test
