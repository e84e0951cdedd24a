#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "match/physics.hpp"
#include "platform/host/ending.hpp"
#include "shell/context.hpp"

namespace {

using k2::BodyState;

// A fresh context with the distance tables built, both forces settled at their resting pull and
// the three bodies parked far apart and at rest, so that the player-ball forces are too weak to
// move anything within one tick.
class Physics : public testing::Test {
protected:
    void SetUp() override {
        ctx_ = std::make_unique<k2::Context>();
        k2::build_distance_tables(ctx().physics.distance);
        for (k2::ForceState& f : ctx_->physics.force) f.ramp = k2::kForceRamp;  // settled: pull 4
        body(0).x = 1000;
        body(0).y = -500;
        body(1).x = -1000;
        body(1).y = -500;
        body(2).x = 0;
        body(2).y = 500;
    }
    k2::Context& ctx() { return *ctx_; }
    BodyState& body(int i) { return ctx_->physics.bodies[i]; }
    int16_t touch() { return ctx_->machine.touch_strength.load(); }

    std::unique_ptr<k2::Context> ctx_;
};

TEST_F(Physics, DistanceTablesHoldTheirKnownValues) {
    const int16_t base[11] = {500, 502, 509, 522, 538, 559, 583, 610, 640, 672, 707};
    const int16_t slope[11] = {0, 1, 3, 4, 5, 6, 6, 7, 8, 8, 0};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(ctx().physics.distance.base[i], base[i]) << i;
        EXPECT_EQ(ctx().physics.distance.slope[i], slope[i]) << i;
    }
}

TEST_F(Physics, ApproxDistanceKnownValues) {
    struct Case {
        int16_t a, b, expected;
    };
    const Case cases[] = {
        {0, 0, 0},            // no vector
        {1, 1, 0},            // truncated to an even result
        {0, 5, 4},
        {3, 4, 4},
        {-300, 400, 492},
        {1000, -1000, 1414},  // equal sides: base 707, no interpolation
        {22000, 0, 22000},    // on the clamp, still computed
        {22001, 0, 22000},    // beyond the clamp on either side, either argument
        {0, -22001, 22000},
        {-32768, 1, 22000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(k2::approx_distance(ctx().physics.distance, c.a, c.b), c.expected) << c.a << ", " << c.b;
    }
}

TEST_F(Physics, ApproxDistanceIsEvenAndAtMostSixPercentBelowTheLength) {
    for (int a = -2400; a <= 2400; a += 37) {
        for (int b = -1200; b <= 1200; b += 29) {
            const int d = k2::approx_distance(ctx().physics.distance, static_cast<int16_t>(a), static_cast<int16_t>(b));
            const double len = std::hypot(a, b);
            ASSERT_EQ(d % 2, 0) << a << ", " << b;
            ASSERT_LE(d, len) << a << ", " << b;
            ASSERT_GE(d, len * 0.94 - 2) << a << ", " << b;
        }
    }
}

// The speed limit is only measured for velocities whose longer component could reach it: the
// approximate length never exceeds 1.414 times the longer component.
TEST_F(Physics, ApproxDistanceIsAtMostTheLongerComponentTimesRootTwo) {
    for (int a = 0; a <= 1500; ++a) {
        for (int b = 0; b <= a; ++b) {
            const int d = k2::approx_distance(ctx().physics.distance, static_cast<int16_t>(a), static_cast<int16_t>(b));
            ASSERT_LE(d * 1000, a * 1414) << a << ", " << b;
        }
    }
}

// The contact test skips the distance of a pair whose longer component is 130 or more: that
// holds only while the approximate length is never more than 1 below the longer component, so
// that such a pair is always beyond the contact distance of 128.
TEST_F(Physics, ApproxDistanceIsNeverMoreThanOneBelowTheLongerComponent) {
    const auto check = [&](int longer, int shorter) {
        for (const auto& [a, b] : {std::pair{longer, shorter}, std::pair{-shorter, -longer}}) {
            const int d = k2::approx_distance(ctx().physics.distance, static_cast<int16_t>(a), static_cast<int16_t>(b));
            ASSERT_GE(d, longer - 1) << a << ", " << b;
            if (longer >= k2::kContactDistance + 2) {
                ASSERT_GT(d, k2::kContactDistance) << a << ", " << b;
            }
        }
    };
    for (int longer = 0; longer <= 400; ++longer) {   // every pair near the contact distance
        for (int shorter = 0; shorter <= longer; ++shorter) check(longer, shorter);
    }
    for (int longer = 400; longer <= k2::kDistanceClamp; ++longer) {   // ratios across the table
        for (int step = 0; step <= 50; ++step) check(longer, longer * step / 50);
    }
}

TEST_F(Physics, WallsReflectOnlyStrictlyBeyondThem) {
    // Velocity 315 moves the ball exactly 10 units in the tick (the jitter and friction stay
    // within 296..317); the rows end on a wall or one unit past it.
    struct Case {
        int16_t x, y, vx, vy;
        int16_t end_x, end_y;
        bool reflected;
    };
    const Case cases[] = {
        {1190, 0, 315, 0, 1200, 0, false},
        {1191, 0, 315, 0, 1199, 0, true},
        {-1190, 0, -315, 0, -1200, 0, false},
        {-1191, 0, -315, 0, -1199, 0, true},
        {0, 590, 0, 315, 0, 600, false},
        {0, 591, 0, 315, 0, 599, true},
        {0, -591, 0, -315, 0, -599, true},
    };
    for (const Case& c : cases) {
        SetUp();
        body(2).x = c.x;
        body(2).y = c.y;
        body(2).vx = c.vx;
        body(2).vy = c.vy;
        k2::physics_step(ctx());
        EXPECT_EQ(body(2).x, c.end_x) << c.x << ", " << c.y;
        EXPECT_EQ(body(2).y, c.end_y) << c.x << ", " << c.y;
        const int16_t v = c.vx != 0 ? body(2).vx : body(2).vy;
        const int16_t v0 = c.vx != 0 ? c.vx : c.vy;
        EXPECT_EQ((v < 0) != (v0 < 0), c.reflected) << c.x << ", " << c.y;
        EXPECT_EQ(touch(), c.reflected ? 1 : 0) << c.x << ", " << c.y;
    }
}

TEST_F(Physics, PlayersCollideOnlyWithinContactDistanceAndWhenApproaching) {
    // The two players on a horizontal line, too slow to move within the tick (|v| < 30).
    struct Case {
        int16_t gap;          // x distance between the centres
        int16_t closing;      // speed of each toward the other; negative: moving apart
        bool contact;
    };
    const Case cases[] = {
        {128, 25, true},
        {129, 25, true},      // its approximate distance is 128
        {130, 25, false},
        {128, -25, false},    // touching but separating
        {20, -25, false},     // overlapping but separating: not pushed apart either
    };
    for (const Case& c : cases) {
        SetUp();
        body(0).x = static_cast<int16_t>(c.gap - c.gap / 2);
        body(1).x = static_cast<int16_t>(-(c.gap / 2));
        body(0).y = body(1).y = -500;
        body(0).vx = static_cast<int16_t>(-c.closing);
        body(1).vx = c.closing;
        const BodyState right = body(0), left = body(1);
        k2::physics_step(ctx());
        EXPECT_EQ(touch(), c.contact ? 1 : 0) << c.gap << " " << c.closing;
        if (c.contact) {
            // Equal masses swap their velocity along the line of centres.
            EXPECT_EQ(body(0).vx, c.closing - 1) << c.gap;
            EXPECT_EQ(body(1).vx, -c.closing + 1) << c.gap;
        } else {
            EXPECT_EQ(body(0).x, right.x) << c.gap;
            EXPECT_EQ(body(1).x, left.x) << c.gap;
            EXPECT_EQ(body(0).vx, right.vx + (right.vx > 0 ? -1 : 1)) << c.gap;
        }
    }
}

TEST_F(Physics, ContactMovesEachBodyHalfWayToTheSeparationTarget) {
    struct Case {
        int16_t gap;
        int16_t gap_after;
    };
    const Case cases[] = {
        {128, 122},   // touching at 128: pulled slightly together (3 each)
        {20, 120},    // deep overlap: pushed apart by 50 each
        {122, 122},   // at the target within truncation
    };
    for (const Case& c : cases) {
        SetUp();
        body(0).x = static_cast<int16_t>(c.gap / 2);
        body(1).x = static_cast<int16_t>(-(c.gap / 2));
        body(0).y = body(1).y = -500;
        body(0).vx = -25;
        body(1).vx = 25;
        k2::physics_step(ctx());
        EXPECT_EQ(body(0).x - body(1).x, c.gap_after) << c.gap;
    }
}

TEST_F(Physics, BodiesOnOnePointStepWithoutDivisionByZero) {
    // A pair at one point counts as 1 apart; the sanitizers would stop a division by zero.
    for (int i = 0; i < k2::kBodies; ++i) {
        body(i).x = 500;
        body(i).y = 100;
        body(i).vx = static_cast<int16_t>(10 * i);
    }
    for (int step = 0; step < 3; ++step) k2::physics_step(ctx());
    for (int i = 0; i < k2::kBodies; ++i) {
        EXPECT_LE(std::abs(body(i).x), k2::kHalfWidth) << i;
        EXPECT_LE(std::abs(body(i).y), k2::kHalfHeight) << i;
    }
}

TEST(CollisionCorrection, TenthsFormEqualsTheFloatingPointHalving) {
    for (int d = 1; d <= 128; ++d) {
        EXPECT_EQ((10 * d - 1216) / 20, static_cast<int>((d - 121.6) / 2)) << d;
    }
}

TEST_F(Physics, ForceCoefficientRampsAfterEverySwitch) {
    // Repulsion switched on at step 0 and off at step 30; coefficient after each listed step.
    struct Case {
        int step, coefficient;
    };
    const Case cases[] = {
        {0, -8}, {5, -8}, {6, -7}, {11, -7}, {12, -6}, {23, -5}, {24, -4}, {29, -4},
        {30, 12}, {32, 12}, {33, 11}, {36, 10}, {53, 5}, {54, 4}, {80, 4},
    };
    size_t next = 0;
    for (int step = 0; step <= 80; ++step) {
        ctx().physics.controls[0].repulsion = step < 30 ? 1 : 0;
        k2::physics_step(ctx());
        if (next < std::size(cases) && cases[next].step == step) {
            EXPECT_EQ(ctx().physics.force[0].coefficient, cases[next].coefficient) << step;
            EXPECT_EQ(ctx().physics.force[1].coefficient, 4) << step;  // settled, never switched
            ++next;
        }
    }
    EXPECT_EQ(next, std::size(cases));
}

TEST_F(Physics, SpeedIsCappedByBodyAndBrake) {
    // After the cap the measured speed is at the limit, less what the approximation loses in
    // scaling both components down (most on a diagonal).
    struct Case {
        int body;
        uint8_t brake;
        int16_t vx, vy;
        int limit, at_least;
    };
    const Case cases[] = {
        {0, 1, 700, 0, 360, 350},     // braking player
        {1, 1, 500, -500, 360, 350},
        {0, 0, 2000, 0, 720, 710},    // player not braking
        {2, 1, 2000, 1000, 720, 710}, // the ball ignores the brakes
        {2, 0, 515, 515, 720, 700},   // diagonals just over the limit: each component well under it
        {0, 1, 290, 290, 360, 340},
    };
    for (const Case& c : cases) {
        SetUp();
        ctx().physics.controls[0].brake = c.brake;
        ctx().physics.controls[1].brake = c.brake;
        body(c.body).vx = c.vx;
        body(c.body).vy = c.vy;
        k2::physics_step(ctx());
        const int speed = k2::approx_distance(ctx().physics.distance, body(c.body).vx, body(c.body).vy);
        EXPECT_LE(speed, c.limit) << c.body << ": " << c.vx << ", " << c.vy;
        EXPECT_GE(speed, c.at_least) << c.body << ": " << c.vx << ", " << c.vy;
    }
}

TEST_F(Physics, BrakeTakesATenthOfTheVelocity) {
    ctx().physics.controls[0].brake = 1;
    body(0).vx = 300;
    body(0).vy = -200;
    k2::physics_step(ctx());
    // The far ball adds at most a few units of acceleration before the brake.
    EXPECT_NEAR(body(0).vx, 270, 3);
    EXPECT_NEAR(body(0).vy, -180, 3);
}

TEST_F(Physics, ThrustTableMovesPlayersInWorldDirections) {
    struct Case {
        int16_t direction;
        int ax, ay;
    };
    const Case cases[] = {{0, 0, 0}, {1, 48, 0}, {2, 34, -34}, {3, 0, -48}, {4, -34, -34},
                          {5, -48, 0}, {6, -34, 34}, {7, 0, 48}, {8, 34, 34}};
    for (const Case& c : cases) {
        SetUp();
        ctx().physics.controls[1].direction = c.direction;
        k2::physics_step(ctx());
        // Velocity = thrust + a force of a unit or two, minus one unit of friction per axis.
        EXPECT_NEAR(body(1).vx, c.ax, 3) << c.direction;
        EXPECT_NEAR(body(1).vy, c.ay, 3) << c.direction;
    }
}

TEST_F(Physics, DirectionOutsideTheTableIsFatal) {
    for (int16_t direction : {int16_t{9}, int16_t{-1}, int16_t{300}}) {
        ctx().physics.controls[0].direction = direction;
        testing::internal::CaptureStderr();
        try {
            k2::physics_step(ctx());
            ADD_FAILURE() << "direction " << direction << " accepted";
        } catch (const k2::ProgramExit& ending) {
            EXPECT_EQ(ending.code, 2);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("*** @di = " + std::to_string(direction) + " : "), std::string::npos) << err;
    }
}

TEST_F(Physics, IdleBallIsPulledByBothPlayersAndJittered) {
    // Players close enough to pull: the ball between them at rest drifts, and eight draws of
    // the generator are used per step whatever the controls.
    body(0).x = 1000;
    body(0).y = 0;
    body(1).x = -200;
    body(1).y = 0;
    body(2).x = 0;
    body(2).y = 0;
    k2::RandomState expected = ctx().random;
    for (int i = 0; i < 8; ++i) k2::next_random(expected);
    k2::physics_step(ctx());
    EXPECT_EQ(ctx().random.state, expected.state);
    // The nearer left player pulls harder: the ball accelerates toward negative x.
    EXPECT_LT(body(2).vx, 0);
    EXPECT_GT(body(1).vx, 0);  // and the player toward the ball
    EXPECT_LT(body(0).vx, 0);
}

TEST_F(Physics, MeasureTouchScalesTheLargestVelocityChangeSinceTheLastContact) {
    auto& ph = ctx().physics;
    ph.touch_vx = {10, 0, 0};
    ph.touch_vy = {0, 0, 0};
    body(0).vx = 10;
    body(1).vx = 0;
    body(2).vx = 360;   // the largest change: 360 -> 50
    body(2).vy = 0;
    ctx().machine.touch_strength.store(0);
    k2::measure_touch(ctx());
    EXPECT_EQ(touch(), 0);            // no contact: nothing measured or remembered
    EXPECT_EQ(ph.touch_vx[2], 0);

    ctx().machine.touch_strength.store(1);
    k2::measure_touch(ctx());
    EXPECT_EQ(touch(), 50);
    EXPECT_EQ(ph.touch_vx[2], 360);

    body(1).vx = 70;   // a diagonal change counts (a + b) * 5 / 7 when larger than each part
    body(1).vy = 70;
    ctx().machine.touch_strength.store(1);
    k2::measure_touch(ctx());
    EXPECT_EQ(touch(), 100 * 100 / 720);
}

}  // namespace
