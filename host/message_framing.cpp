#include "host/message_framing.h"

#include <algorithm>
#include <cstring>

namespace {

// A message grows by this much at a time, so a length the input never fills costs no more than it sent.
constexpr size_t kReadChunk = 64 * 1024;

// Bytes read before input ended (size when all arrived).
size_t ReadFully(ByteSource& source, char* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    size_t got = source.read(buffer + done, size - done);
    if (got == 0) break;
    done += std::min(got, size - done);
  }
  return done;
}

}  // namespace

FrameRead ReadFrame(ByteSource& source, std::string& message) {
  message.clear();
  char header[sizeof(uint32_t)];
  size_t got = ReadFully(source, header, sizeof header);
  if (got == 0) return FrameRead::EndOfInput;
  if (got < sizeof header) return FrameRead::Truncated;
  uint32_t length;
  std::memcpy(&length, header, sizeof length);
  if (length == 0) return FrameRead::Empty;
  if (length > kMaxMessageLength) return FrameRead::TooLong;
  while (message.size() < length) {
    size_t start = message.size();
    size_t step = std::min<size_t>(kReadChunk, length - start);
    message.resize(start + step);
    size_t read = ReadFully(source, &message[start], step);
    if (read < step) {
      message.clear();
      return FrameRead::Truncated;
    }
  }
  return FrameRead::Message;
}

bool WriteFrame(ByteSink& sink, const std::string& message) {
  if (message.size() > kMaxMessageLength) return false;
  uint32_t length = static_cast<uint32_t>(message.size());
  char header[sizeof length];
  std::memcpy(header, &length, sizeof length);
  return sink.write(header, sizeof header) && sink.write(message.data(), message.size()) && sink.flush();
}
