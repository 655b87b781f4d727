#pragma once
// The base of our small component layer: objects, owners and event types.

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace vcl {

// Window texts: Qt's implicitly shared (reference-counted) Unicode string.
using String = QString;

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component belongs to its owner, which destroys it with itself.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const String& Name() const { return name_; }
  virtual void SetName(const String& name) { name_ = name; }

 private:
  TComponent* owner_;
  String name_;
  std::vector<std::unique_ptr<TComponent>> owned_;
};

}  // namespace vcl
