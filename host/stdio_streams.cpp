#include "host/stdio_streams.h"

#include <climits>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

#ifdef _WIN32

namespace {

HANDLE PrivateCopy(DWORD which) {
  HANDLE original = GetStdHandle(which);
  if (original == nullptr || original == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), original, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  // The original may stay open (the C runtime need not own it); it must at least not reach a child.
  SetHandleInformation(original, HANDLE_FLAG_INHERIT, 0);
  return copy;
}

// The C runtime's descriptor and the process's standard handle both: a
// launcher may write through either, and a child it starts gets the latter.
bool PointAtNullDevice(int descriptor, DWORD which) {
  int null = _open("NUL", _O_RDWR | _O_BINARY);
  if (null < 0) return false;
  bool done = _dup2(null, descriptor) == 0;
  _close(null);
  if (!done) return false;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  return handle != INVALID_HANDLE_VALUE && SetStdHandle(which, handle);
}

}  // namespace

bool ConversationStreams::Take() {
  input_ = PrivateCopy(STD_INPUT_HANDLE);
  output_ = PrivateCopy(STD_OUTPUT_HANDLE);
  if (!input_ || !output_) return false;
  std::fflush(stdout);
  return PointAtNullDevice(0, STD_INPUT_HANDLE) && PointAtNullDevice(1, STD_OUTPUT_HANDLE);
}

ConversationStreams::~ConversationStreams() {
  if (input_) CloseHandle(input_);
  if (output_) CloseHandle(output_);
}

size_t ConversationInput::read(void* buffer, size_t size) {
  DWORD got = 0;
  DWORD wanted = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
  // A broken pipe is the browser closing its end: end of input, as any failure is.
  if (!handle_ || !ReadFile(handle_, buffer, wanted, &got, nullptr)) return 0;
  return got;
}

bool ConversationOutput::write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD step = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!handle_ || !WriteFile(handle_, bytes, step, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

#else

namespace {

// Opened without O_CLOEXEC: the standard descriptors are what children should get.
bool PointAtNullDevice(int descriptor) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0) return false;
  bool done = null == descriptor || dup2(null, descriptor) == descriptor;
  if (null != descriptor) close(null);
  return done;
}

}  // namespace

bool ConversationStreams::Take() {
  // A closed reader is a failed write, never a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Above 2, so that the copy never is one of the descriptors redirected below.
  input_ = fcntl(0, F_DUPFD_CLOEXEC, 3);
  output_ = fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (input_ < 0 || output_ < 0) return false;
  std::fflush(stdout);
  return PointAtNullDevice(0) && PointAtNullDevice(1);
}

ConversationStreams::~ConversationStreams() {
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
}

size_t ConversationInput::read(void* buffer, size_t size) {
  if (handle_ < 0) return 0;
  if (size > SSIZE_MAX) size = SSIZE_MAX;
  for (;;) {
    ssize_t got = ::read(handle_, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool ConversationOutput::write(const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    if (handle_ < 0) return false;
    ssize_t written = ::write(handle_, bytes, size > SSIZE_MAX ? SSIZE_MAX : size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

#endif
