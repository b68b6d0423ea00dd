/*
 * Turns ad enum values into fixed text through one switch per enum; the returned pointers are
 * string literals, valid for the whole run.
 */
#include "AdTypes.h"

namespace kb::sdk {

const char* adPositionName(AdPosition p) {
    switch (p) {
    case AdPosition::Top:
        return "Top";
    case AdPosition::Bottom:
        return "Bottom";
    case AdPosition::TopLeft:
        return "TopLeft";
    case AdPosition::BottomLeft:
        return "BottomLeft";
    case AdPosition::BottomRight:
        return "BottomRight";
    }
    // Reached only by a value cast from outside the enumerators; with no default case, compilers
    // can warn when a new position lacks a name.
    return "?";
}

const char* adFormatName(AdFormat f) {
    switch (f) {
    case AdFormat::Banner:
        return "banner";
    case AdFormat::Interstitial:
        return "interstitial";
    case AdFormat::RewardedVideo:
        return "rewarded video";
    case AdFormat::VideoAd:
        return "video ad";
    }
    return "?";
}

const char* showResultName(ShowResult r) {
    switch (r) {
    case ShowResult::Failed:
        return "Failed";
    case ShowResult::Skipped:
        return "Skipped";
    case ShowResult::Finished:
        return "Finished";
    }
    return "?";
}

} // namespace kb::sdk
