#include "MouseInput.hpp"

// The null backend reads and moves no device: no button is ever down and
// the pointer stays at (0, 0), whatever it is told.

MouseInput* CreateMouseInput()
{
    return new MouseInput();
}

void MouseInput::GetPosition(int& outX, int& outY) const
{
    outX = 0;
    outY = 0;
}

void MouseInput::SetPosition(int, int) const {}

void MouseInput::SetRelative(bool) const {}

bool MouseInput::IsDown(trov::mouseinput::Enum) const
{
    return false;
}
