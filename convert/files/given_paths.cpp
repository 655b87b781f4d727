#include "convert/files/given_paths.h"

#include <system_error>

#include "convert/platform/files.h"

namespace korvel::files {
namespace fs = std::filesystem;
namespace {

const fs::path kDash("-");

}  // namespace

bool IsDash(const fs::path& path, bool dashIsStandardStream) { return dashIsStandardStream && path == kDash; }

fs::path FileThatIsRead(const fs::path& path, bool dashIsStandardInput) {
  return IsDash(path, dashIsStandardInput) ? fs::path("/dev/stdin") : path;
}

bool LeadsToDescriptorNotOpenAtStart(fs::path path) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (platform::NamesDescriptorNotOpenAtStart(path)) return true;
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error))) return false;
    const fs::path next = fs::read_symlink(path, error);
    if (error) return false;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return false;
}

}  // namespace korvel::files
