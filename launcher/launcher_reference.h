// Owns one launcher reference and releases it once. A call into a launcher holds
// one of these for its whole duration: the launcher may run the browser's message
// loop, and a destroy meanwhile must not free the object whose method is running.
#pragma once

#include "launcher/launcher_interface.h"

class LauncherReference {
 public:
  LauncherReference() = default;
  // Takes over a reference the caller already holds (a creation's, say).
  explicit LauncherReference(ITovaskLauncher* adopted) : launcher_(adopted) {}
  // Takes a reference of its own on a launcher someone else keeps owning.
  static LauncherReference Retain(ITovaskLauncher* launcher) {
    if (launcher) launcher->AddRef();
    return LauncherReference(launcher);
  }
  ~LauncherReference() { reset(); }
  LauncherReference(LauncherReference&& other) noexcept : launcher_(other.release()) {}
  LauncherReference& operator=(LauncherReference&& other) noexcept {
    reset(other.release());
    return *this;
  }
  LauncherReference(const LauncherReference&) = delete;
  LauncherReference& operator=(const LauncherReference&) = delete;

  ITovaskLauncher* get() const { return launcher_; }
  explicit operator bool() const { return launcher_ != nullptr; }
  void reset(ITovaskLauncher* adopted = nullptr) {
    ITovaskLauncher* old = launcher_;
    launcher_ = adopted;
    if (old) old->Release();
  }
  ITovaskLauncher* release() {
    ITovaskLauncher* kept = launcher_;
    launcher_ = nullptr;
    return kept;
  }

 private:
  ITovaskLauncher* launcher_ = nullptr;
};
