#pragma once

#include "convert/format/byte_sink.h"

namespace korvel::test {

// A database or list written to memory.
using StringSink = korvel::StringSink;

}  // namespace korvel::test
