#include "vcl/SysUtils.h"

#include "convert/file_names.h"

namespace vcl {

// The separators are ASCII, so splitting the UTF-8 form never cuts a character.
String ExtractFileName(const String& path) {
  const std::string bytes = path.toStdString();
  return String::fromStdString(std::string(korvel::FileNamePart(bytes)));
}

String ChangeFileExt(const String& path, const String& extension) {
  const std::string bytes = path.toStdString();
  return String::fromStdString(std::string(korvel::WithoutExtension(bytes))) + extension;
}

}  // namespace vcl
