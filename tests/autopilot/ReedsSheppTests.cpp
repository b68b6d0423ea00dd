#include "game/level/autopilot/ReedsShepp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace kb::game;
using namespace kb::game::autopilot;

namespace {

Pose drive(const Pose& from, const RsPath& path, float radius) {
    Pose p = from;
    for (const auto& s : path.segments) p = ReedsShepp::advance(p, static_cast<float>(s.turn) / radius, s.length);
    return p;
}

float shortest(const std::vector<RsPath>& paths) {
    float best = 1e30f;
    for (const auto& p : paths) best = std::min(best, p.length());
    return best;
}

TEST(ReedsShepp, AdvanceDrivesArcsOfTheGivenCurvature) {
    Pose start{1, 2, 0.3f};
    // Straight: along the heading.
    Pose s = ReedsShepp::advance(start, 0, 4);
    EXPECT_NEAR(s.x, 1 + 4 * std::sin(0.3f), 1e-5f);
    EXPECT_NEAR(s.z, 2 + 4 * std::cos(0.3f), 1e-5f);
    // A whole circle comes back; driving backwards retraces.
    Pose round = ReedsShepp::advance(start, 0.25f, 2 * kPi * 4);
    EXPECT_NEAR(round.x, start.x, 1e-3f);
    EXPECT_NEAR(round.z, start.z, 1e-3f);
    Pose there = ReedsShepp::advance(start, -0.2f, 3), back = ReedsShepp::advance(there, -0.2f, -3);
    EXPECT_NEAR(back.x, start.x, 1e-5f);
    EXPECT_NEAR(back.heading, start.heading, 1e-5f);
    // A positive curvature turns right: heading grows, and from north the car drifts east.
    Pose right = ReedsShepp::advance({0, 0, 0}, 0.1f, 5);
    EXPECT_GT(right.heading, 0.0f);
    EXPECT_GT(right.x, 0.0f);
    // Tiny curvatures at headings near pi keep their accuracy (they once stalled a car).
    Pose slow = ReedsShepp::advance({0, 0, kPi}, 1e-5f, 0.04f);
    EXPECT_NEAR(slow.z, -0.04f, 1e-5f);
}

struct Known {
    const char* what;
    Pose to;
    float length; // of the shortest word, radius 5
};
void PrintTo(const Known& k, std::ostream* os) { *os << k.what; }
class KnownWord : public ::testing::TestWithParam<Known> {};

TEST_P(KnownWord, HasTheExpectedShortestLength) {
    const Known& k = GetParam();
    auto paths = ReedsShepp::paths({0, 0, 0}, k.to, 5);
    ASSERT_FALSE(paths.empty());
    EXPECT_NEAR(shortest(paths), k.length, 1e-3f) << k.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, KnownWord, ::testing::Values(
    Known{"straight ahead", {0, 10, 0}, 10},
    Known{"straight back", {0, -6, 0}, 6},
    // A quarter circle to the right (heading grows) and to the left.
    Known{"quarter right", {5, 5, kPi / 2}, 5 * kPi / 2},
    Known{"quarter left", {-5, 5, -kPi / 2}, 5 * kPi / 2},
    // Backwards round a quarter circle.
    Known{"quarter right backwards", {5, -5, -kPi / 2}, 5 * kPi / 2}),
    [](const ::testing::TestParamInfo<Known>& p) {
        std::string n = p.param.what;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST(ReedsShepp, EveryWordArrivesAndTheShortestIsSymmetric) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-20, 20), ang(-kPi, kPi), rad(3, 7);
    for (int i = 0; i < 2000; ++i) {
        Pose a{pos(rng), pos(rng), ang(rng)}, b{pos(rng), pos(rng), ang(rng)};
        float r = rad(rng);
        auto ab = ReedsShepp::paths(a, b, r), ba = ReedsShepp::paths(b, a, r);
        ASSERT_FALSE(ab.empty()) << "there is always a way";
        for (const auto& p : ab) {
            Pose end = drive(a, p, r);
            ASSERT_NEAR(end.x, b.x, 1e-2f);
            ASSERT_NEAR(end.z, b.z, 1e-2f);
            ASSERT_NEAR(wrapAngle(end.heading - b.heading), 0.0f, 1e-3f);
        }
        float d = std::hypot(a.x - b.x, a.z - b.z);
        EXPECT_GE(shortest(ab), d - 1e-3f);
        // Driving the way back is the same word reversed, so the shortest lengths agree.
        ASSERT_FALSE(ba.empty());
        EXPECT_NEAR(shortest(ab), shortest(ba), 1e-2f);
    }
}

} // namespace
