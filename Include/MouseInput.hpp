#ifndef TROVANE_MOUSEINPUT_HPP
#define TROVANE_MOUSEINPUT_HPP

#include "Export.hpp"

namespace trov
{
namespace mouseinput
{
// The mouse buttons. Backed by int, so that any int the caller passes is a
// defined value to be told "not down".
enum Enum : int
{
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_RIGHT = 1,
    MOUSE_BUTTON_MIDDLE = 2
};
}
}

// The mouse. Each renderer backend defines these operations in a source of
// its own.
class MouseInput
{
public:
    virtual ~MouseInput() {}

    // The pointer's position in pixels.
    virtual void GetPosition(int& outX, int& outY) const;
    virtual void SetPosition(int x, int y) const;
    virtual void SetRelative(bool relative) const;
    virtual bool IsDown(trov::mouseinput::Enum button) const;
};

// Every call makes a new mouse; the caller owns it and deletes it.
TROV_EXPORT MouseInput* CreateMouseInput();

#endif
