#pragma once
// Opening a web address. Every call is recorded in its engine (tests read the list); what actually
// opens it is a handler the desktop backend installs (SDL_OpenURL). Headless, with no handler,
// nothing opens.
#include <functional>
#include <string>
#include <vector>

namespace kb {

class Engine;

void openURL(Engine& engine, const std::string& url);

// The addresses `engine` has opened so far, oldest first.
std::vector<std::string> openedURLs(Engine& engine);
void clearOpenedURLs(Engine& engine);

// Returns false when the address could not be opened (logged as a warning).
using UrlHandler = std::function<bool(const std::string& url)>;
void setUrlHandler(Engine& engine, UrlHandler handler);

} // namespace kb
