#pragma once
// Colours and icons.

#include <cstdint>

#include "vcl/Classes.h"

namespace vcl {

// 0x00BBGGRR, or one of the system's colours, which follow its theme.
enum class TColor : std::uint32_t {};

inline constexpr std::uint32_t kSystemColorFlag = 0x80000000;
// The face colour of buttons, which dialogs and tool windows wear.
inline constexpr TColor clBtnFace{kSystemColorFlag | 15};

inline constexpr bool IsSystemColor(TColor color) {
  return (static_cast<std::uint32_t>(color) & kSystemColorFlag) != 0;
}

// An icon the program carries as a resource of its own, named as in its
// resource script ("MAINICON").
class TIcon {
 public:
  static TIcon FromResource(const String& name) { return TIcon(name); }
  const String& ResourceName() const { return resourceName_; }

 private:
  explicit TIcon(String resourceName) : resourceName_(std::move(resourceName)) {}
  String resourceName_;
};

}  // namespace vcl
