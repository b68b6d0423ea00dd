#pragma once
// Opening a web address. Every call is recorded (tests read the list); what actually opens it is a
// handler the desktop backend installs (SDL_OpenURL). Headless, with no handler, nothing opens.
#include <functional>
#include <string>
#include <vector>

namespace kb {

void openURL(const std::string& url);

// The addresses opened so far in this process, oldest first.
std::vector<std::string> openedURLs();
void clearOpenedURLs();

// Returns false when the address could not be opened (logged as a warning).
using UrlHandler = std::function<bool(const std::string& url)>;
void setUrlHandler(UrlHandler handler);

} // namespace kb
