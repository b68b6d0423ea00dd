#pragma once
// The video-ads SDK: initialised with a game id, it fetches its placements by itself; the game
// asks whether a placement is ready and shows it with a result callback (run on the main thread).
#include "AdTypes.h"

#include <functional>
#include <string>

namespace kb::sdk {

struct ShowOptions {
    std::function<void(ShowResult)> resultCallback;
};

class VideoAds {
  public:
    static void initialize(const std::string& gameId, bool testMode);
    static bool isInitialized();
    static bool isReady(const std::string& placement);
    // Not ready (or no SDK): the callback gets Failed.
    static void show(const std::string& placement, ShowOptions options);
};

} // namespace kb::sdk
