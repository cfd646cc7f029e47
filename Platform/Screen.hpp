#ifndef TROVANE_SCREEN_HPP
#define TROVANE_SCREEN_HPP

// The size in pixels of the screen the application draws to; 800 by 600
// until the application sets it, so points map to pixels from the start.
namespace Screen
{
void SetSize(int width, int height);
int Width();
int Height();
}

#endif
