/*
 * Checks the small platform helpers: path lookup, the clock, the float comparison and the screen
 * size.
 */
#include <chrono>
#include <cmath>
#include <string>

#include "MathUtil.hpp"
#include "Platform.hpp"
#include "Screen.hpp"
#include "TestSupport.hpp"

namespace
{
TEST(GetFullPath, ReturnsItsArgumentItself)
{
    const std::string paths[] = {"assets/ship.trov", "", "C:\\textures\\a b.png"};
    for (const std::string& path : paths)
    {
        // Two char pointers are compared by address, not by text, so the result lives exactly as
        // long as the argument.
        EXPECT_EQ(path.c_str(), GetFullPath(path.c_str()));
    }
}

TEST(Time, GetTimeIsSystemClockInWholeMilliseconds)
{
    const double before = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    const double time = Time::GetTime();
    const double after = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();

    const double milliseconds = time * 1000.0;
    // The tolerance absorbs the rounding of the division and multiplication by 1000.
    EXPECT_NEAR(std::round(milliseconds), milliseconds, 1e-3);
    // Dropping the fraction can put the time up to a millisecond before the first reading: 10.0007
    // s becomes 10.000 s.
    EXPECT_GE(time, before - 0.001);
    EXPECT_LE(time, after);
}

TEST(MathUtil, ConstantsAndAlmostEquals)
{
    EXPECT_EQ(0.017453292f, MathUtil::deg2rad);
    EXPECT_EQ(57.29578f, MathUtil::rad2deg);
    EXPECT_EQ(1e-5f, MathUtil::epsilon);

    EXPECT_TRUE(MathUtil::AlmostEquals(0, 0));
    EXPECT_TRUE(MathUtil::AlmostEquals(-0.0f, 0));
    EXPECT_TRUE(MathUtil::AlmostEquals(1e-6f, 0));
    EXPECT_FALSE(MathUtil::AlmostEquals(1e-4f, 0));
    // NaN must not count as equal to anything.
    EXPECT_FALSE(MathUtil::AlmostEquals(std::nanf(""), 0));
}

TEST(Screen, SizeIsWhatTheApplicationSet)
{
    Screen::SetSize(800, 600);
    EXPECT_EQ(800, Screen::Width());
    EXPECT_EQ(600, Screen::Height());
}
}
