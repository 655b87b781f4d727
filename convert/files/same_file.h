#pragma once

#include <filesystem>

#include "convert/messages/messages.h"

namespace korvel {

// Whether `output` is the file `input`, as RefuseOutputThatIsInput judges.
bool OutputIsInput(const std::filesystem::path& input, const std::filesystem::path& output, bool dashIsStandardStream);

// Refuses to write `output` when it is the file `input` (any spelling, a
// link, a hard link, or, with `dashIsStandardStream`, "-" as standard input or
// output that is that file): the run would destroy what it reads. Throws `step`.
void RefuseOutputThatIsInput(const std::filesystem::path& input, const std::filesystem::path& output,
                             bool dashIsStandardStream, messages::Msg step);

}  // namespace korvel
