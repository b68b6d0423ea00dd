/*
 * Checks CollisionMap against plain geometry worked out here for the same small yard. Thousands of
 * points and car boxes are drawn at random, and the map's clearance and collision answers are
 * compared with the exact ones. The generators have fixed seeds, so a failing sample comes back on
 * the next run.
 */
#include "game/level/autopilot/CollisionMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace kb::game;
using namespace kb::game::autopilot;

namespace {

// A 40 x 30 m yard with a few walls, one of them turned.
CourseLayout yard() {
    CourseLayout c;
    c.minX = -20;
    c.maxX = 20;
    c.minZ = -15;
    c.maxZ = 15;
    c.obstacles.push_back({OrientedBox::aligned(-20, -15, 20, -14), 2, Ground::Wall});
    c.obstacles.push_back({OrientedBox::aligned(-5, -3, 3, 1), 2, Ground::Wall});
    c.obstacles.push_back({OrientedBox{10, 6, 0.6f, 1.0f, 4.0f}, 1, Ground::Barrier});
    c.obstacles.push_back({OrientedBox{-12, 8, 0, 0.4f, 0.4f}, 0.75f, Ground::Cone});
    return c;
}

// Exact distance from a point to a turned rectangle (0 inside).
float distanceTo(const OrientedBox& b, float x, float z) {
    // Heading 0 points along +z, so the length lies along z and the width along x. Both values are
    // negative inside the box and are clamped to 0 below. For the cone at (-12, 8), the point
    // (-12, 9) gives along 1 - 0.4 = 0.6 and across -0.4, so the distance is 0.6.
    float s = std::sin(b.heading), c = std::cos(b.heading);
    float dx = x - b.x, dz = z - b.z;
    float along = std::abs(dx * s + dz * c) - b.halfLength, across = std::abs(dx * c - dz * s) - b.halfWidth;
    return std::hypot(std::max(along, 0.0f), std::max(across, 0.0f));
}

TEST(CollisionMap, ClearanceNeverOverstatesTheRoomAndIsClose) {
    CourseLayout c = yard();
    CollisionMap map(c);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-19.5f, 19.5f), z(-14.5f, 14.5f);
    for (int i = 0; i < 5000; ++i) {
        float px = x(rng), pz = z(rng);
        float exact = std::min({px - c.minX, c.maxX - px, pz - c.minZ, c.maxZ - pz});
        for (const auto& o : c.obstacles) exact = std::min(exact, distanceTo(o.box, px, pz));
        float got = map.clearance(px, pz);
        ASSERT_LE(got, exact + 1e-4f) << px << ", " << pz;
        ASSERT_GE(got, exact - 0.3f) << px << ", " << pz;
    }
}

TEST(CollisionMap, CollisionsAgreeWithTheExactTest) {
    CourseLayout c = yard();
    CollisionMap map(c);
    std::mt19937 rng(5);
    // Centres keep 3 m from the outline because the exact answer below looks at obstacles alone;
    // the next test covers the outline.
    std::uniform_real_distribution<float> x(-17, 17), z(-12, 12), h(-kPi, kPi), w(0.7f, 1.1f), l(1.6f, 2.8f);
    int hits = 0;
    for (int i = 0; i < 5000; ++i) {
        OrientedBox car{x(rng), z(rng), h(rng), w(rng), l(rng)};
        bool exact = false;
        for (const auto& o : c.obstacles) exact = exact || overlaps(car, o.box);
        ASSERT_EQ(map.collides(car), exact) << car.x << ", " << car.z;
        hits += exact;
    }
    EXPECT_GT(hits, 200) << "the sample covers both outcomes";
}

TEST(CollisionMap, LeavingTheOutlineCountsAsACollision) {
    CollisionMap map(yard());
    EXPECT_TRUE(map.collides({19.5f, 10, 0, 1, 2}));
    EXPECT_FALSE(map.collides({15, 10, 0, 1, 2}));
}

} // namespace
