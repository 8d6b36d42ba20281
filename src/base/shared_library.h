// A shared library opened at first use (dlopen), so that a run that never needs it neither
// loads it nor its dependencies, with its functions taken by name.
#pragma once

#include <dlfcn.h>

#include <string>

namespace base {

class SharedLibrary {
 public:
  // `label` names it in `why()` ("libzip: ...").
  SharedLibrary(const char* soname, int flags, const char* label)
      : handle_(dlopen(soname, flags)), label_(label) {
    if (!handle_) fail();
  }
  ~SharedLibrary() = default;   // kept open to the program's end: its functions may be in use
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // `*f` set to the function `name`; false (and why() says so) when the library has none.
  template <class F>
  bool take(const char* name, F* f) {
    *f = handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
    if (!*f && handle_) fail();
    return *f != nullptr;
  }
  bool opened() const { return handle_ != nullptr; }
  // Why it could not be opened, or a function taken (empty: it could).
  const std::string& why() const { return why_; }

 private:
  void fail() {
    if (!why_.empty()) return;
    const char* e = dlerror();
    why_ = std::string(label_) + ": " + (e ? e : "cannot be opened");
  }
  void* handle_;
  const char* label_;
  std::string why_;
};

}  // namespace base
