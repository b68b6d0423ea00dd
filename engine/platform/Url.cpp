/*
 * Keeps the opened addresses and the handler in one UrlState per engine, which every function here
 * reaches through the engine's context.
 */
#include "Url.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace kb {

namespace {
struct UrlState {
    std::vector<std::string> opened;
    UrlHandler handler;
};
} // namespace

void openURL(Engine& engine, const std::string& url) {
    auto& s = engine.context<UrlState>();
    // Recorded before the handler runs, so an address that fails to open is listed too.
    s.opened.push_back(url);
    // A copy: the handler may open another address, or replace itself.
    UrlHandler handler = s.handler;
    if (handler && !handler(url)) logWarning("could not open the address " + url);
}

std::vector<std::string> openedURLs(Engine& engine) { return engine.context<UrlState>().opened; }
void clearOpenedURLs(Engine& engine) { engine.context<UrlState>().opened.clear(); }

void setUrlHandler(Engine& engine, UrlHandler handler) { engine.context<UrlState>().handler = std::move(handler); }

} // namespace kb
