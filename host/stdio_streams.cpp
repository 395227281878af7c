#include "host/stdio_streams.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

void PrepareStandardStreams() {
#ifdef _WIN32
  // Text mode would turn the length's bytes 0x0A into 0x0D 0x0A and stop at 0x1A.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

size_t StandardInput::read(void* buffer, size_t size) { return std::fread(buffer, 1, size, stdin); }

bool StandardOutput::write(const void* data, size_t size) { return std::fwrite(data, 1, size, stdout) == size; }

bool StandardOutput::flush() { return std::fflush(stdout) == 0; }
