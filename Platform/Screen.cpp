/*
 * Keeps one size for the whole program, which SetSize overwrites and the getters return.
 */
#include "Screen.hpp"

namespace
{
int screenWidth = 800;
int screenHeight = 600;
}

void Screen::SetSize(int width, int height)
{
    screenWidth = width;
    screenHeight = height;
}

int Screen::Width()
{
    return screenWidth;
}

int Screen::Height()
{
    return screenHeight;
}
