#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace korvel {

template <class Signature>
class FunctionRef;

// A callable passed down a call, as a pointer to it and one to its call: it
// neither owns nor copies what it calls, so that must outlive it (pass a
// lambda straight to the function that takes one). Lighter than std::function
// for the visitors that run once a record: no allocation and no type
// information, which the web page's module would carry for each lambda.
template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
 public:
  // Implicit, as it stands where a callable is passed; the constraint keeps it
  // from standing in for the copy constructor.
  template <class Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef> &&
           std::is_invocable_r_v<Result, Callable&, Args...>)
      FunctionRef(Callable&& callable)  // NOLINT(bugprone-forwarding-reference-overload): constrained
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* object, Args... args) -> Result {
          return (*static_cast<std::remove_reference_t<Callable>*>(object))(std::forward<Args>(args)...);
        }) {}

  Result operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  Result (*call_)(void*, Args...);
};

}  // namespace korvel
