/*
 * Asks the hook or the backend for a file and keeps the answer, which is passed in again at the
 * next call. FilterPairs stands apart: it cuts a filter string into pairs and touches no dialog
 * state.
 */
#include "vcl/Dialogs.h"

#include "vcl/Forms.h"
#include "vcl/Native.h"
#include "vcl/SysUtils.h"

namespace vcl {

std::function<std::optional<String>(const TOpenDialog&)> TOpenDialog::ExecuteHook;

TOpenDialog::TOpenDialog(TComponent* Owner) : TComponent(Owner) {}

bool TOpenDialog::Execute() {
  native::Form* owner = Application && Application->MainForm() ? &Application->MainForm()->Native() : nullptr;
  const std::optional<String> chosen =
      ExecuteHook ? ExecuteHook(*this) : native::RunOpenDialog(filter_, fileName_, owner);
  // Cancelling keeps the earlier name and the current folder.
  if (!chosen) return false;
  fileName_ = *chosen;
  std::error_code ignored;  // a folder that has gone leaves the current one as it was
  std::filesystem::current_path(std::filesystem::absolute(ToPath(fileName_), ignored).parent_path(), ignored);
  return true;
}

std::vector<std::pair<String, String>> FilterPairs(const String& filter) {
  std::vector<String> parts;
  const std::u16string& text = filter.Utf16();
  for (std::size_t start = 0;;) {
    const std::size_t bar = text.find(u'|', start);
    parts.emplace_back(text.substr(start, bar - start));
    if (bar == std::u16string::npos) break;
    start = bar + 1;
  }
  std::vector<std::pair<String, String>> pairs;
  // "a|b|c" gives three parts but one pair, since i + 1 must be in range; an empty filter gives
  // one empty part and no pair.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  return pairs;
}

}  // namespace vcl
