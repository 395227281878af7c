/*
 * Backs the Windows mutex calls with a heap std::recursive_mutex whose address is the HANDLE; a
 * null handle makes wait, release and close fail without effect.
 */
#include <mutex>
#include <new>

#include "platform/standin/win_api.h"

// A Windows mutex may be re-entered by its owning thread.
HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR) {
  // nothrow turns exhaustion into a null HANDLE, which the other calls then refuse.
  auto* mutex = new (std::nothrow) std::recursive_mutex;
  if (mutex && initialOwner) mutex->lock();
  return mutex;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD) {
  if (!handle) return WAIT_FAILED;
  static_cast<std::recursive_mutex*>(handle)->lock();
  return WAIT_OBJECT_0;
}

BOOL ReleaseMutex(HANDLE handle) {
  if (!handle) return FALSE;
  static_cast<std::recursive_mutex*>(handle)->unlock();
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  if (!handle) return FALSE;
  delete static_cast<std::recursive_mutex*>(handle);
  return TRUE;
}
