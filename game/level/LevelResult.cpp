/*
 * Turns the figures of a finished visit into the words, sprites and colours of the outcome
 * screens. Each show method writes straight into the wired images and texts and remembers nothing,
 * so the caller passes the full result each time. The static text helpers hold the wording, and
 * the fail screen and second-chance panel share reasonText so that both give the same reason.
 */
#include "LevelResult.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace kb::game {

namespace {
void setText(const Ref<Text>& t, std::string s) {
    if (t) t->text = std::move(s);
}
} // namespace

std::string LevelResult::reasonText(FailReason why) {
    return why == FailReason::EmptyTank ? "Out of fuel: the tank ran dry" : "Crashed into a barrier";
}

std::string LevelResult::fuelLabel(float fuelLeft) {
    // Clamped first, then rounded to the nearest whole number, halves upwards: 0.456 gives 46, and
    // anything above a full tank gives 100. This is for display only; the star is decided by
    // fuelStar from the score itself.
    const int percent = static_cast<int>(std::floor(std::clamp(fuelLeft, 0.0f, 1.0f) * 100.0f + 0.5f));
    return "FUEL " + std::to_string(percent) + "%";
}

std::string LevelResult::coinsLabel(int32_t picked, int32_t inLevel) {
    // A level without coins gets its own words instead of a count out of zero.
    if (inLevel <= 0) return "NO COINS";
    return "COINS " + std::to_string(picked) + "/" + std::to_string(inLevel);
}

std::string LevelResult::detailText(int32_t levelPayout, int32_t picked) {
    return std::to_string(levelPayout) + " for parking + " + std::to_string(picked) + " picked up";
}

void LevelResult::showClear(const ClearSummary& s) {
    // The first star is for parking; the others say what they were given for, earned or not.
    const bool earned[3] = {true, fuelStar(s.score), coinStar(s.score)};
    // Same order as `earned` and as the stars from left to right: parking, fuel, coins. A second
    // chance changes the first label but not its star.
    const std::string labels[3] = {s.score.secondChance ? "SECOND CHANCE" : "PARKED", fuelLabel(s.score.fuelLeft),
                                   coinsLabel(s.score.coinsPicked, s.score.coinsInLevel)};
    // Stops at the shorter of the wired list and the three results, so a scene may wire fewer
    // stars, and extra ones are left untouched.
    for (size_t i = 0; i < Stars.size() && i < 3; ++i)
        if (Stars[i]) Stars[i]->sprite = earned[i] ? StarOn : StarOff;
    for (size_t i = 0; i < StarLabels.size() && i < 3; ++i) {
        if (!StarLabels[i]) continue;
        StarLabels[i]->text = labels[i];
        StarLabels[i]->color = earned[i] ? EarnedColor : MissedColor;
    }
    // Widened before the addition, since two large 32-bit amounts could overflow: a payout of 550
    // with 7 coins picked gives 557, shown with a plus sign in front.
    const int64_t total = static_cast<int64_t>(s.levelPayout) + s.score.coinsPicked;
    std::string amount = std::to_string(total);
    amount.insert(amount.begin(), '+');
    setText(CoinsEarned, std::move(amount));
    setText(CoinsDetail, detailText(s.levelPayout, s.score.coinsPicked));
}

void LevelResult::showFail(FailReason why) {
    setText(FailReasonText, reasonText(why));
    // Anything but an empty tank counts as a crash, the same split as in reasonText, so picture
    // and words agree.
    const bool tank = why == FailReason::EmptyTank;
    if (FailIcon) FailIcon->sprite = tank ? EmptyTankSprite : CrashSprite;
    // The red can would vanish on the crash's red badge.
    if (FailBadge) FailBadge->sprite = tank ? EmptyTankBadgeSprite : CrashBadgeSprite;
}

void LevelResult::showSecondChance(FailReason why) { setText(ChanceReasonText, reasonText(why)); }

void LevelResult::describe(ClassBuilder<LevelResult>& c) {
    c.field("Stars", &LevelResult::Stars)
        .field("StarOn", &LevelResult::StarOn)
        .field("StarOff", &LevelResult::StarOff)
        .field("StarLabels", &LevelResult::StarLabels)
        .field("CoinsEarned", &LevelResult::CoinsEarned)
        .field("CoinsDetail", &LevelResult::CoinsDetail)
        .field("FailReasonText", &LevelResult::FailReasonText)
        .field("FailIcon", &LevelResult::FailIcon)
        .field("FailBadge", &LevelResult::FailBadge)
        .field("CrashBadgeSprite", &LevelResult::CrashBadgeSprite)
        .field("EmptyTankBadgeSprite", &LevelResult::EmptyTankBadgeSprite)
        .field("ChanceReasonText", &LevelResult::ChanceReasonText)
        .field("CrashSprite", &LevelResult::CrashSprite)
        .field("EmptyTankSprite", &LevelResult::EmptyTankSprite)
        .field("EarnedColor", &LevelResult::EarnedColor)
        .field("MissedColor", &LevelResult::MissedColor);
}

} // namespace kb::game
