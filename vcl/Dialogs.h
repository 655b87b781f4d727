#pragma once
// The open-file dialog.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "vcl/Classes.h"

namespace vcl {

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* Owner);

  // "description|pattern|description|pattern…"; "*.*" matches every file.
  const String& Filter() const { return filter_; }
  void SetFilter(const String& filter) { filter_ = filter; }
  const String& FileName() const { return fileName_; }
  void SetFileName(const String& fileName) { fileName_ = fileName; }

  // Shows the dialog, modal; false when the user cancels. It opens at the file
  // chosen the time before and accepts a name that does not exist. After a
  // choice the process's current folder is the chosen file's folder.
  bool Execute();

  // Test seam: when set, Execute() asks this instead of showing the dialog; it
  // returns the chosen file name, or nullopt for cancel.
  static std::function<std::optional<String>(const TOpenDialog&)> ExecuteHook;

 private:
  String filter_;
  String fileName_;
};

// The filter's (description, patterns) pairs; a lone last description is dropped.
std::vector<std::pair<String, String>> FilterPairs(const String& filter);

}  // namespace vcl
