/*
 * Pins the numeric values of the input enums and the fixed answers of the keyboard and mouse
 * objects. Whatever is asked, no key or button is down and the pointer is at the origin, also
 * after the position has been set. Each factory call must return an object of its own.
 */
#include <climits>
#include <memory>

#include "KeyboardInput.hpp"
#include "MouseInput.hpp"
#include "TestSupport.hpp"

namespace
{
using Key = trov::keyboardinput::Enum;
using Button = trov::mouseinput::Enum;

// Applications store and pass these values.
TEST(InputEnums, KeepTheirValues)
{
    EXPECT_EQ(0, trov::keyboardinput::KEY_ESC);
    EXPECT_EQ(1, trov::keyboardinput::KEY_a);
    EXPECT_EQ(26, trov::keyboardinput::KEY_z);
    EXPECT_EQ(27, trov::keyboardinput::KEY_UP);
    EXPECT_EQ(30, trov::keyboardinput::KEY_RIGHT);
    // Escape, 26 letters and the four values from 27 to 30 make 31.
    EXPECT_EQ(31, trov::keyboardinput::count);
    EXPECT_EQ(2, trov::mouseinput::MOUSE_BUTTON_MIDDLE);
}

TEST(KeyboardInput, NoKeyIsEverDownOnEitherOfTwoKeyboards)
{
    std::unique_ptr<KeyboardInput> first(CreateKeyboardInput());
    std::unique_ptr<KeyboardInput> second(CreateKeyboardInput());
    ASSERT_NE(nullptr, first);
    EXPECT_NE(first.get(), second.get());
    // Runs up to and including count, one past the last key.
    for (int key = 0; key <= trov::keyboardinput::count; ++key)
    {
        EXPECT_FALSE(first->IsDown(static_cast<Key>(key))) << key;
    }
    for (int key : {-1, 1000, INT_MIN, INT_MAX})
    {
        EXPECT_FALSE(second->IsDown(static_cast<Key>(key))) << key;
    }
    // Destroying one keyboard must leave the other usable.
    first.reset();
    EXPECT_FALSE(second->IsDown(trov::keyboardinput::KEY_ESC));
}

TEST(MouseInput, ThePointerStaysAtTheOriginAndNoButtonIsDown)
{
    std::unique_ptr<MouseInput> mouse(CreateMouseInput());
    std::unique_ptr<MouseInput> other(CreateMouseInput());
    EXPECT_NE(mouse.get(), other.get());
    mouse->SetPosition(100, 50);
    mouse->SetRelative(true);
    // Values other than zero prove that GetPosition writes both.
    int x = 7;
    int y = -7;
    mouse->GetPosition(x, y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    for (int button : {0, 1, 2, 3, -1, INT_MAX})
    {
        EXPECT_FALSE(mouse->IsDown(static_cast<Button>(button))) << button;
    }
}
}
