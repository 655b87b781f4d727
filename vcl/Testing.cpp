/*
 * Prints a rectangle as in "(8, 16, 75 x 25)" and reads a control's text from its native part.
 */
#include "vcl/Testing.h"

#include "vcl/Native.h"

namespace vcl::testing {

std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "(" << rect.left << ", " << rect.top << ", " << rect.width << " x " << rect.height << ")";
}

String ShownText(const TControl& control) { return control.Native().Text(); }

}  // namespace vcl::testing
