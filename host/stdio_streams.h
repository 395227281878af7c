// The process's standard input and output as the browser connects them:
// binary on Windows, and a closed reader is a failed write, never a signal.
#pragma once

#include "host/message_framing.h"

void PrepareStandardStreams();

class StandardInput final : public ByteSource {
 public:
  size_t read(void* buffer, size_t size) override;
};

class StandardOutput final : public ByteSink {
 public:
  bool write(const void* data, size_t size) override;
  bool flush() override;
};
