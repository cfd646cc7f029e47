#ifndef TROVANE_KEYBOARDINPUTNULL_HPP
#define TROVANE_KEYBOARDINPUTNULL_HPP

#include "KeyboardInput.hpp"

// A keyboard whose keys are never down.
class KeyboardInputNull : public KeyboardInput
{
public:
    bool IsDown(trov::keyboardinput::Enum key) const override;
};

#endif
