#pragma once
// What the Win32 test driver does beyond vcl/Testing.h: what only Windows
// does to a form, and what it shows in its own pixels. No system header here.

#include "vcl/Testing.h"

namespace vcl::testing {

// As Windows does when the form moves to a screen of another scale: it asks
// the form for its frame's size there (or scales the frame itself), then
// tells it the new DPI and suggests that frame at `left`, `top`.
void MoveToScreenAtDpi(TForm& form, int dpi, int left, int top);

// In the system's own pixels: the form's frame on the screen, and a control
// within the client area.
Rect FramePixelsOf(const TForm& form);
Rect PixelBoundsOf(const TControl& control);

}  // namespace vcl::testing
