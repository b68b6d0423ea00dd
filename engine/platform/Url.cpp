#include "Url.h"

#include "engine/core/Log.h"

#include <mutex>

namespace kb {

namespace {
struct UrlState {
    std::mutex mutex;
    std::vector<std::string> opened;
    UrlHandler handler;
};
UrlState& state() {
    static UrlState s;
    return s;
}
} // namespace

void openURL(const std::string& url) {
    UrlHandler handler;
    {
        std::lock_guard lock(state().mutex);
        state().opened.push_back(url);
        handler = state().handler;
    }
    // Called outside the lock: a handler may take its time or open another address.
    if (handler && !handler(url)) logWarning("could not open the address " + url);
}

std::vector<std::string> openedURLs() {
    std::lock_guard lock(state().mutex);
    return state().opened;
}

void clearOpenedURLs() {
    std::lock_guard lock(state().mutex);
    state().opened.clear();
}

void setUrlHandler(UrlHandler handler) {
    std::lock_guard lock(state().mutex);
    state().handler = std::move(handler);
}

} // namespace kb
