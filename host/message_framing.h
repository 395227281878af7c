// Native messaging frames: a 32-bit length in the machine's own byte order,
// then that many bytes. Reads are bounded: a length above the bound is refused
// before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Browsers take at most this much from a host in one message; the host takes no more either.
constexpr uint32_t kMaxMessageLength = 1024 * 1024;

// Where frames come from: up to size bytes per read, 0 at end of input (or on an error).
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t read(void* buffer, size_t size) = 0;
};

// Where frames go: false when the bytes could not all be written.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool write(const void* data, size_t size) = 0;
  virtual bool flush() = 0;
};

enum class FrameRead {
  Message,     // a whole message
  EndOfInput,  // input ended between messages
  Truncated,   // input ended inside a message
  Empty,       // a zero length
  TooLong,     // a length above kMaxMessageLength; its bytes are not read
};

FrameRead ReadFrame(ByteSource& source, std::string& message);

// Writes one frame and flushes; false when the message is too long or the sink failed.
bool WriteFrame(ByteSink& sink, const std::string& message);
