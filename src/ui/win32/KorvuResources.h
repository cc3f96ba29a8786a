// Resource numbers of Korvu.exe, shared by Korvu.rc and the code that loads
// them. Plain defines only: the resource compiler reads this file too.
#pragma once

// The program icon, 32 x 32 pixels, 16 colours (made from korvu_icon.xpm).
#define KORVU_ICON 1
// The logo picture of the main window, 81 x 81 pixels, 16 colours (made
// from the window's logo picture, korvu_logo.xpm).
#define KORVU_LOGO_BITMAP 101
