#ifndef TROVANE_KEYBOARDINPUT_HPP
#define TROVANE_KEYBOARDINPUT_HPP

#include "Export.hpp"

namespace trov
{
namespace keyboardinput
{
// The keys the keyboard reports, closed by their count. Backed by int, so
// that any int the caller passes is a defined value to be told "not down".
enum Enum : int
{
    KEY_ESC = 0,
    KEY_a,
    KEY_b,
    KEY_c,
    KEY_d,
    KEY_e,
    KEY_f,
    KEY_g,
    KEY_h,
    KEY_i,
    KEY_j,
    KEY_k,
    KEY_l,
    KEY_m,
    KEY_n,
    KEY_o,
    KEY_p,
    KEY_q,
    KEY_r,
    KEY_s,
    KEY_t,
    KEY_u,
    KEY_v,
    KEY_w,
    KEY_x,
    KEY_y,
    KEY_z,
    KEY_UP,
    KEY_DOWN,
    KEY_LEFT,
    KEY_RIGHT,
    count
};
}
}

// The keyboard's state as the backend sees it.
class KeyboardInput
{
public:
    virtual ~KeyboardInput() {}

    // True while the key is held down; false for anything that is no key.
    virtual bool IsDown(trov::keyboardinput::Enum key) const = 0;
};

// Every call makes a new keyboard; the caller owns it and deletes it through
// this interface.
TROV_EXPORT KeyboardInput* CreateKeyboardInput();

#endif
