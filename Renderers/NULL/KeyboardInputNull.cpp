#include "KeyboardInputNull.hpp"

// The null backend reads no device: no key is ever down.

KeyboardInput* CreateKeyboardInput()
{
    return new KeyboardInputNull();
}

bool KeyboardInputNull::IsDown(trov::keyboardinput::Enum) const
{
    return false;
}
