/*
 * Offers no run encoder; links instead of the x86 source, never beside it, since both define
 * VectorRunEncoder.
 */
#include "convert/cp932_vector.h"

namespace korvel::cp932 {

RunEncoder VectorRunEncoder() { return nullptr; }

}  // namespace korvel::cp932
