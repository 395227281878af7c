// Frames as a browser sends them and as input may break them: any split of the
// bytes, zero and over-long lengths, input ending anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_connection.h"
#include "host/message_framing.h"

namespace {

// Writes the 32-bit length as its four bytes in host byte order. On a little-endian host Length(2)
// is 02 00 00 00, which is why the two-byte input in EndInsideTheLength is a header cut short.
// Tests build both real headers and zero or over-long ones from it.
std::string Length(uint32_t length) {
  std::string bytes(sizeof length, '\0');
  std::memcpy(&bytes[0], &length, sizeof length);
  return bytes;
}

// Prefixes the message with its length. For example, Frame("{}") is six bytes: a four-byte header
// holding 2, then the two message bytes.
std::string Frame(const std::string& message) { return Length(static_cast<uint32_t>(message.size())) + message; }

// Hands out its bytes at most chunk at a time, as a pipe may.
class ScriptedSource final : public ByteSource {
 public:
  // chunk caps every read, so a chunk of 1 makes the reader loop once per byte.
  ScriptedSource(std::string bytes, size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  // Returns the smallest of the size asked for, the chunk and the bytes left. It returns 0 once
  // everything has been handed out, which is how end of input shows. It also keeps the largest
  // size ever asked for.
  size_t read(void* buffer, size_t size) override {
    size_t n = std::min({size, chunk_, bytes_.size() - offset_});
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    largestRequest = std::max(largestRequest, size);
    return n;
  }
  // The offset reached, so a test can check how far the reader got before it stopped.
  size_t consumed() const { return offset_; }
  size_t largestRequest = 0;

 private:
  std::string bytes_;
  size_t chunk_;
  size_t offset_ = 0;
};

// Keeps every byte written and counts flushes. Setting failing makes both write and flush report
// failure, so tests can drive the error paths of WriteFrame and ServeConnection.
class RecordingSink final : public ByteSink {
 public:
  bool write(const void* data, size_t size) override {
    if (failing) return false;
    bytes.append(static_cast<const char*>(data), size);
    return true;
  }
  bool flush() override {
    ++flushes;
    return !failing;
  }
  // The frames written, split again.
  std::vector<std::string> frames() const {
    std::vector<std::string> result;
    // Reads a four-byte native length, then that many bytes, and stops when fewer than four bytes
    // remain. substr clamps a length that runs past the end, so a cut-off last frame comes back
    // short instead of throwing.
    for (size_t i = 0; i + 4 <= bytes.size();) {
      uint32_t length;
      std::memcpy(&length, bytes.data() + i, 4);
      result.push_back(bytes.substr(i + 4, length));
      i += 4 + length;
    }
    return result;
  }
  std::string bytes;
  int flushes = 0;
  bool failing = false;
};

// One input, the ReadFrame results expected for it in order, and the messages its Message results
// must yield.
struct FrameCase {
  const char* name;
  std::string input;
  std::vector<FrameRead> reads;  // in order; the last one ends the input's use
  std::vector<std::string> messages;
};

// 200000 bytes, far more than the 1-, 3- and 4096-byte chunks used below, so the message has to be
// put together from many reads.
const std::string kLong(200000, 'x');

// Each reads list ends at the first result that is not Message. ZeroLength stops at Empty and
// never reaches the frame after it. Lengths above kMaxMessageLength, up to 0xFFFFFFFF, give
// TooLong. Input that ends inside a header or a message gives Truncated, after any complete
// messages.
std::vector<FrameCase> FrameCases() {
  return {
      {"NothingAtAll", "", {FrameRead::EndOfInput}, {}},
      {"OneMessage", Frame("{}"), {FrameRead::Message, FrameRead::EndOfInput}, {"{}"}},
      {"TwoMessages",
       Frame("a") + Frame("bc"),
       {FrameRead::Message, FrameRead::Message, FrameRead::EndOfInput},
       {"a", "bc"}},
      {"LongerThanOneReadChunk", Frame(kLong), {FrameRead::Message, FrameRead::EndOfInput}, {kLong}},
      {"ExactlyTheBound",
       Frame(std::string(kMaxMessageLength, 'y')),
       {FrameRead::Message, FrameRead::EndOfInput},
       {std::string(kMaxMessageLength, 'y')}},
      {"ZeroLength", Length(0) + Frame("a"), {FrameRead::Empty}, {}},
      {"OneAboveTheBound", Length(kMaxMessageLength + 1) + "xyz", {FrameRead::TooLong}, {}},
      {"LargestLength", Length(0xFFFFFFFFu), {FrameRead::TooLong}, {}},
      {"EndInsideTheLength", std::string("\x02\x00", 2), {FrameRead::Truncated}, {}},
      {"EndInsideTheMessage", Length(10) + "abc", {FrameRead::Truncated}, {}},
      {"EndInsideTheSecondMessage", Frame("a") + Length(5) + "b", {FrameRead::Message, FrameRead::Truncated}, {"a"}},
  };
}

// Every case runs with reads capped at 1, 3, 4096 and 1<<21 (2097152) bytes. A cap of 3 splits the
// four-byte header across two reads, so the results must not depend on how the bytes arrive.
TEST(MessageFraming, EveryCaseReadsTheSameWhateverTheInputsSplit) {
  for (const FrameCase& c : FrameCases()) {
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{4096}, size_t{1} << 21}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of at most " + std::to_string(chunk) + " bytes");
      ScriptedSource source(c.input, chunk);
      std::vector<std::string> messages;
      for (FrameRead expected : c.reads) {
        // Seeded so the test sees that ReadFrame empties the string on every result other than
        // Message.
        std::string message = "left over";
        FrameRead read = ReadFrame(source, message);
        // ASSERT stops the case at the first wrong result, so later reads never run on a reader in
        // an unexpected state.
        ASSERT_EQ(static_cast<int>(read), static_cast<int>(expected));
        if (read == FrameRead::Message) {
          messages.push_back(message);
        } else {
          EXPECT_TRUE(message.empty());
        }
      }
      EXPECT_EQ(messages, c.messages);
    }
  }
}

// 0x7FFFFFFF is far above the bound. Only the four header bytes may be consumed, and the small
// capacity shows that no buffer was sized from the claimed length.
TEST(MessageFraming, AnOverLongLengthIsRefusedBeforeItsBytesAreRead) {
  ScriptedSource source(Length(0x7FFFFFFF) + std::string(100, 'z'), 1 << 21);
  std::string message;
  EXPECT_EQ(ReadFrame(source, message), FrameRead::TooLong);
  EXPECT_EQ(source.consumed(), 4u);
  EXPECT_LT(message.capacity(), 1024u) << "nothing allocated for the claimed length";
}

// The claimed length is allowed, but only five bytes follow it. The source would hand over 2 MiB
// at once, so a largest request of 65536 or less shows ReadFrame reads in bounded steps, not in
// one request for the whole claim.
TEST(MessageFraming, AClaimedLengthTheInputNeverFillsIsReadInBoundedSteps) {
  ScriptedSource source(Length(kMaxMessageLength) + "short", 1 << 21);
  std::string message;
  EXPECT_EQ(ReadFrame(source, message), FrameRead::Truncated);
  EXPECT_LE(source.largestRequest, size_t{64 * 1024});
}

// A frame is the native-order length, then the payload, with one flush per frame. Over-long
// payloads and a failing sink both make WriteFrame return false.
TEST(MessageFraming, WritesLengthInNativeOrderThenTheBytesAndFlushes) {
  RecordingSink sink;
  ASSERT_TRUE(WriteFrame(sink, "{\"id\":1}"));
  EXPECT_EQ(sink.bytes, Frame("{\"id\":1}"));
  EXPECT_EQ(sink.flushes, 1);
  EXPECT_FALSE(WriteFrame(sink, std::string(kMaxMessageLength + 1, 'x'))) << "a browser would refuse it";
  sink.failing = true;
  EXPECT_FALSE(WriteFrame(sink, "{}"));
}

// The connection's loop: which framing faults get an answer, and that each ends the connection.
struct ConnectionCase {
  const char* name;
  std::string input;
  // How many frames the host writes in this case.
  size_t answers;
  // Whether the last frame is a bad-request error with a null id, which is sent when no request id
  // could be read.
  bool lastIsBadRequestWithoutId;
};

// Each case starts with a request whose origin is refused, answered with id 4. A zero or over-long
// length adds one bad-request reply, and the well-formed frame after it is never served, so there
// are 2 answers, not 3. Input that ends between or inside messages gets no extra answer. Reads of
// 7 bytes split every frame.
TEST(HostConnection, FramingFaultsEndTheConnectionWithAtMostOneRefusal) {
  const std::string request = R"({"v":1,"id":4,"origin":"https://evil.example","method":"Update","args":[]})";
  const std::vector<ConnectionCase> cases = {
      {"EndBetweenMessages", Frame(request), 1, false},
      {"ZeroLength", Frame(request) + Length(0) + Frame(request), 2, true},
      {"OverLong", Frame(request) + Length(kMaxMessageLength + 1) + Frame(request), 2, true},
      {"EndInsideAMessage", Frame(request) + Length(50) + "{", 1, false},
  };
  for (const ConnectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSource source(c.input, 7);
    RecordingSink sink;
    HostSession session("tovask.com", false);
    ServeConnection(source, sink, session);
    std::vector<std::string> frames = sink.frames();
    ASSERT_EQ(frames.size(), c.answers);
    EXPECT_EQ(frames[0], R"({"v":1,"id":4,"error":{"kind":"refused","message":"The page is not one of the )"
                         R"(product's secure pages."}})");
    if (c.lastIsBadRequestWithoutId) {
      // rfind with position 0 only matches at the start, so this is a starts-with check.
      EXPECT_EQ(frames.back().rfind(R"({"v":1,"id":null,"error":{"kind":"bad-request")", 0), 0u) << frames.back();
    }
    // No case, refused or faulty, may leave the session holding a launcher.
    EXPECT_FALSE(session.holdsLauncher());
  }
}

// The sink fails from its first write. The source holds two frames, but only the first is
// consumed, so the loop ends after the failed reply instead of reading on.
TEST(HostConnection, AReaderThatIsGoneEndsTheConnection) {
  const std::string request = R"({"v":1,"id":4,"origin":"https://evil.example","method":"Update","args":[]})";
  ScriptedSource source(Frame(request) + Frame(request), 4096);
  RecordingSink sink;
  sink.failing = true;
  HostSession session("tovask.com", false);
  ServeConnection(source, sink, session);
  EXPECT_EQ(source.consumed(), Frame(request).size()) << "nothing more is read once no one listens";
}

}  // namespace
