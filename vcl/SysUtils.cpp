#include "vcl/SysUtils.h"

#include "convert/cp932.h"
#include "convert/file_names.h"

namespace vcl {
String ExtractFileName(const String& path) { return std::u16string(korvel::FileNamePart(path.Utf16())); }

String ChangeFileExt(const String& path, const String& extension) {
  return String(std::u16string(korvel::WithoutExtension(path.Utf16()))) + extension;
}

String ReadableName(const String& name) {
  if (auto characters = korvel::cp932::Cp932NameAsUtf8(korvel::cp932::FileNameFromUtf16(name.Utf16()))) {
    return String::FromUtf8(*characters);
  }
  return name;
}

}  // namespace vcl
