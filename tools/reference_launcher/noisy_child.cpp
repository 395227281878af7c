// The helper the reference launcher starts with TOVASK_LAUNCHER_NOISE=1: writes
// a line on descriptors 1 and 2, reads descriptor 0 to its end, and logs what it read
// and its arguments. Exits with TOVASK_LAUNCHER_CHILD_STATUS (default 0), so
// that it can also stand in for a program that passes its status on.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/reference_launcher/event_log.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#define read _read
#define write _write
#else
#include <errno.h>
#include <unistd.h>
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Bytes as they are: text mode would add carriage returns and stop reading at 0x1A.
  for (int descriptor = 0; descriptor < 3; ++descriptor) _setmode(descriptor, _O_BINARY);
#endif
  const char line[] = "noisy child on descriptor 1\n";
  const char errorLine[] = "noisy child on descriptor 2\n";
  int wrote = write(1, line, sizeof line - 1);
  wrote = write(2, errorLine, sizeof errorLine - 1);
  (void)wrote;

  unsigned long long total = 0;
  char buffer[4096];
  bool failed = false;
  for (;;) {
    int got = read(0, buffer, sizeof buffer);
#if !defined(_WIN32)
    if (got < 0 && errno == EINTR) continue;
#endif
    if (got < 0) failed = true;
    if (got <= 0) break;
    total += static_cast<unsigned>(got);
  }

  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);
  reflauncher::LogEvent(
      "child", (failed ? "read failed after " : "end of input after ") + std::to_string(total) + " bytes", arguments);

  const char* status = std::getenv("TOVASK_LAUNCHER_CHILD_STATUS");
  return status ? std::atoi(status) : 0;
}
