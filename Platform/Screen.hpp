#ifndef TROVANE_SCREEN_HPP
#define TROVANE_SCREEN_HPP

// The size in pixels of the screen the application draws to; 0 by 0 until
// the application sets it.
namespace Screen
{
void SetSize(int width, int height);
int Width();
int Height();
}

#endif
