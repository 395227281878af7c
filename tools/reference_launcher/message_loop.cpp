#include "tools/reference_launcher/message_loop.h"

#include <chrono>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace reflauncher {

#if defined(_WIN32)

void RunHostMessageLoop(unsigned milliseconds) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // The host's own loop must still see it.
        PostQuitMessage(static_cast<int>(message.wParam));
        return;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
}

#else

// Linux browsers (and Qt, by default) run GLib's main loop: iterating its
// default context dispatches the host's events, timers and posted tasks. A host
// without GLib is only kept waiting.
void RunHostMessageLoop(unsigned milliseconds) {
  typedef int (*IterateFn)(void* context, int mayBlock);
  auto iterate = reinterpret_cast<IterateFn>(dlsym(RTLD_DEFAULT, "g_main_context_iteration"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!iterate || !iterate(nullptr, 0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

#endif

}  // namespace reflauncher
