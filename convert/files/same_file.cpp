#include "convert/files/same_file.h"

#include "convert/error.h"
#include "convert/files/given_paths.h"
#include "convert/platform/files.h"

namespace korvel {
namespace fs = std::filesystem;
using files::IsDash;
using messages::Msg;

bool OutputIsInput(const fs::path& input, const fs::path& output, bool dashIsStandardStream) {
  using platform::StandardStream;
  const bool fromStandardInput = IsDash(input, dashIsStandardStream);
  const bool toStandardOutput = IsDash(output, dashIsStandardStream);
  if (fromStandardInput && toStandardOutput) return platform::StandardStreamsAreOneFile();
  if (fromStandardInput) return platform::SameFile(StandardStream::Input, output);
  if (toStandardOutput) return platform::SameFile(StandardStream::Output, input);
  return platform::SameFile(input, output);
}

void RefuseOutputThatIsInput(const fs::path& input, const fs::path& output, bool dashIsStandardStream, Msg step) {
  if (OutputIsInput(input, output, dashIsStandardStream)) throw ConvertError(step, {.path = output});
}

}  // namespace korvel
