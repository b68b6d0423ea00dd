#pragma once
// What the outcome screens say about the visit that just ended, beside their buttons: the clear
// screen's stars (each with what earned it) and the coins the visit brought in; why the level was
// lost, on the second-chance panel and on the fail screen. The level controller calls it right
// after it has shown a screen. It sits on the level's canvas, which is always there; every field
// is wired by the scene and may be missing (that part is then not shown).
#include "VisitScore.h"

#include "engine/core/Api.h"

#include <vector>

namespace kb {
class Image;
class Text;
} // namespace kb

namespace kb::game {

enum class FailReason { Crash, EmptyTank };

struct ClearSummary {
    VisitScore score;
    int32_t stars = 1;
    int32_t levelPayout = 0; // 50 x level, paid when the clear screen came up
};

class LevelResult : public Component {
public:
    std::vector<Ref<Image>> Stars; // the clear screen's three stars, left to right
    Sprite* StarOn = nullptr;
    Sprite* StarOff = nullptr;
    std::vector<Ref<Text>> StarLabels; // under each star: what it stands for
    Ref<Text> CoinsEarned;             // "+557"
    Ref<Text> CoinsDetail;             // "550 for parking + 7 picked up"
    Ref<Text> FailReasonText;          // on the fail screen
    Ref<Image> FailIcon;
    Ref<Image> FailBadge; // the round badge behind the icon
    Sprite* CrashBadgeSprite = nullptr;
    Sprite* EmptyTankBadgeSprite = nullptr;
    Ref<Text> ChanceReasonText; // on the second-chance panel
    Sprite* CrashSprite = nullptr;
    Sprite* EmptyTankSprite = nullptr;
    Color EarnedColor{0.16f, 0.55f, 0.22f, 1};
    Color MissedColor{0.45f, 0.48f, 0.55f, 1};

    void showClear(const ClearSummary& s);
    void showFail(FailReason why);
    void showSecondChance(FailReason why);

    // The words the screens use.
    static std::string reasonText(FailReason why);
    static std::string fuelLabel(float fuelLeft);
    static std::string coinsLabel(int32_t picked, int32_t inLevel);
    static std::string detailText(int32_t levelPayout, int32_t picked);

    static void describe(ClassBuilder<LevelResult>& c);
};

} // namespace kb::game
