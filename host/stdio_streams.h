// The conversation with the browser runs over the standard input and output the
// browser connected. The host keeps private copies of the two (not inheritable)
// and points the standard streams at the null device, so that a launcher
// running inside the host, and anything it starts, can neither read the
// conversation nor write into its frames. Standard error is left alone: browsers
// show it in their logs.
#pragma once

#include "host/message_framing.h"

#ifdef _WIN32
using StreamHandle = void*;  // HANDLE
#else
using StreamHandle = int;
#endif

// Owns the two private copies; the standard streams are redirected by Take().
class ConversationStreams {
 public:
  // Copies the standard input and output and redirects them to the null device.
  // False when either could not be done: the host must then not talk at all.
  bool Take();
  ~ConversationStreams();
  ConversationStreams() = default;
  ConversationStreams(const ConversationStreams&) = delete;
  ConversationStreams& operator=(const ConversationStreams&) = delete;

  StreamHandle input() const { return input_; }
  StreamHandle output() const { return output_; }

 private:
#ifdef _WIN32
  static constexpr StreamHandle kNoStream = nullptr;
#else
  static constexpr StreamHandle kNoStream = -1;
#endif
  StreamHandle input_ = kNoStream;
  StreamHandle output_ = kNoStream;
};

class ConversationInput final : public ByteSource {
 public:
  explicit ConversationInput(const ConversationStreams& streams) : handle_(streams.input()) {}
  size_t read(void* buffer, size_t size) override;

 private:
  StreamHandle handle_;
};

class ConversationOutput final : public ByteSink {
 public:
  explicit ConversationOutput(const ConversationStreams& streams) : handle_(streams.output()) {}
  bool write(const void* data, size_t size) override;
  // Writes go straight to the stream: nothing is buffered.
  bool flush() override { return true; }

 private:
  StreamHandle handle_;
};
