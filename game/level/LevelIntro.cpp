/*
 * Fills the card once in start, then each frame ages it and derives its opacity from one moment,
 * m_hideAt, which driving off can bring forward. When the opacity reaches zero the component
 * switches its own object off. The age adds up the engine's frame times.
 */
#include "LevelIntro.h"

#include "finishscript.h"

#include "game/level/maps/LevelInfo.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cctype>

namespace kb::game {

std::string LevelIntro::titleLine(int number, const std::string& title) {
    std::string upper = title;
    // Converts byte by byte; the unsigned char parameter matters because std::toupper is undefined
    // for negative values other than EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::string line = "LEVEL " + std::to_string(number);
    if (!upper.empty()) line += "  \xC2\xB7  " + upper; // a middle dot between
    return line;
}

void LevelIntro::start() {
    // The colours as the scene set them are kept because setOpacity overwrites the alpha: scaling
    // the current alpha instead would compound from frame to frame.
    if (Card) m_card = Card->color;
    if (Title) m_title = Title->color;
    if (Hint) m_hint = Hint->color;
    finishscript* level = gameObject().engine().findObjectOfType<finishscript>();
    m_level = level;
    const LevelInfo* info = level && level->LevelObj ? level->LevelObj->get<LevelInfo>() : nullptr;
    if (!info) {
        gameObject().setActive(false);
        return;
    }
    if (Title) Title->text = titleLine(info->number, info->title);
    if (Hint) {
        Hint->text = info->hint;
        Hint->gameObject().setActive(!info->hint.empty());
    }
    if (level->PlayerCar) m_carStart = level->PlayerCar->transform().position();
    m_age = 0;
    m_hideAt = showSeconds;
    setOpacity(1);
}

void LevelIntro::update() {
    m_age += gameObject().engine().deltaTime();
    if (!m_carMoved) {
        const finishscript* level = m_level.get();
        if (level && level->PlayerCar) {
            Vec3 d = level->PlayerCar->transform().position() - m_carStart;
            // Height is left out, so a car dropping onto the ground does not count as driven.
            d.y = 0;
            if (d.length() > 1.5f) {
                m_carMoved = true;
                // Driving can only shorten the wait: with the defaults, a car that moves at 1
                // second sets the fade to start at 3, while one that moves at 4 leaves it at 5.
                m_hideAt = std::min(m_hideAt, m_age + afterDriving);
            }
        }
    }
    const double fade = std::max(1e-3, static_cast<double>(fadeSeconds));
    // Before m_hideAt the value exceeds 1 and is clamped; with the default fade, 0.3 seconds after
    // it gives 0.5. The lower bound on fade avoids a division by zero.
    setOpacity(static_cast<float>(std::clamp(1.0 - (m_age - m_hideAt) / fade, 0.0, 1.0)));
    if (m_opacity <= 0) gameObject().setActive(false);
}

void LevelIntro::setOpacity(float a) {
    m_opacity = a;
    if (Card) Card->color.a = m_card.a * a;
    if (Title) Title->color.a = m_title.a * a;
    if (Hint) Hint->color.a = m_hint.a * a;
}

void LevelIntro::describe(ClassBuilder<LevelIntro>& c) {
    c.field("Card", &LevelIntro::Card)
        .field("Title", &LevelIntro::Title)
        .field("Hint", &LevelIntro::Hint)
        .field("showSeconds", &LevelIntro::showSeconds)
        .field("afterDriving", &LevelIntro::afterDriving)
        .field("fadeSeconds", &LevelIntro::fadeSeconds);
}

} // namespace kb::game
