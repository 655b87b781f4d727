#pragma once
// The base of our small component layer: texts, objects, owners and event types.

#include <compare>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// A window text: UTF-16, as the controls of the system hold it.
class String {
 public:
  String() = default;
  // From UTF-8; a malformed sequence becomes U+FFFD.
  String(const char* utf8);                                   // NOLINT(google-explicit-constructor): literals are texts
  String(std::u16string utf16) : utf16_(std::move(utf16)) {}  // NOLINT(google-explicit-constructor)
  String(const char16_t* utf16) : utf16_(utf16) {}            // NOLINT(google-explicit-constructor)
  static String FromUtf8(std::string_view utf8);

  std::string ToUtf8() const;
  const std::u16string& Utf16() const { return utf16_; }
  bool IsEmpty() const { return utf16_.empty(); }
  // In UTF-16 units.
  int Length() const { return static_cast<int>(utf16_.size()); }

  String& operator+=(const String& more) {
    utf16_ += more.utf16_;
    return *this;
  }
  friend String operator+(String left, const String& right) { return left += right; }
  friend bool operator==(const String&, const String&) = default;
  friend std::strong_ordering operator<=>(const String&, const String&) = default;

 private:
  std::u16string utf16_;
};

// As UTF-8, so that a test's failure message shows the text.
std::ostream& operator<<(std::ostream& out, const String& text);

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component belongs to its owner, which destroys it with itself, newest first.
// One whose constructor throws leaves its owner again as it unwinds.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const String& Name() const { return name_; }
  virtual void SetName(const String& name) { name_ = name; }
  // The owned component of that name, or nullptr.
  TComponent* FindComponent(const String& name) const;
  // The owned components, in the order they were created.
  int ComponentCount() const { return static_cast<int>(owned_.size()); }
  TComponent* Components(int index) const { return owned_.at(static_cast<std::size_t>(index)); }

 protected:
  // Destroys the owned components now; a derived class calls it before it
  // takes down what they stand on.
  void DestroyComponents();

 private:
  TComponent* owner_;
  String name_;
  std::vector<TComponent*> owned_;
};

}  // namespace vcl
