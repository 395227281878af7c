// Drives one native host connection with any bytes a browser, or something
// posing as one, might write to its input: frames of any length and content,
// split anywhere, against a launcher that answers anything. Every answer must
// be one valid JSON object of the protocol, and every launcher made must be
// released when the input ends.
//
// The first byte chooses the launcher (registered or not, failing methods),
// the second how the input is split; the rest is the host's input.
// tests/fuzz/make_host_corpus.py writes the seed corpus.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "host/host_connection.h"
#include "host/host_session.h"
#include "launcher/com_apartment.h"
#include "tests/support/fake_launcher.h"

#define FUZZ_CHECK(condition)                                                                   \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "host_fuzzer: check failed at line %d: %s\n", __LINE__, #condition); \
      __builtin_trap();                                                                         \
    }                                                                                           \
  } while (0)

namespace {

class FuzzSource final : public ByteSource {
 public:
  FuzzSource(const uint8_t* data, size_t size, size_t chunk) : data_(data), size_(size), chunk_(chunk) {}
  size_t read(void* buffer, size_t size) override {
    size_t n = std::min({size, chunk_, size_ - offset_});
    std::memcpy(buffer, data_ + offset_, n);
    offset_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t chunk_;
  size_t offset_ = 0;
};

class CheckingSink final : public ByteSink {
 public:
  bool write(const void* data, size_t size) override {
    bytes_.append(static_cast<const char*>(data), size);
    return true;
  }
  bool flush() override {
    // Each flush ends one whole frame.
    FUZZ_CHECK(bytes_.size() >= 4);
    uint32_t length;
    std::memcpy(&length, bytes_.data(), 4);
    FUZZ_CHECK(length == bytes_.size() - 4);
    nlohmann::json answer = nlohmann::json::parse(bytes_.begin() + 4, bytes_.end(), nullptr, false);
    FUZZ_CHECK(!answer.is_discarded() && answer.is_object());
    FUZZ_CHECK(answer.value("v", 0) == 1 && answer.contains("id"));
    FUZZ_CHECK(
        answer.contains("status") + answer.contains("text") + answer.contains("ready") + answer.contains("error") == 1);
    if (answer.contains("ready")) FUZZ_CHECK(answer["ready"] == true);
    if (answer.contains("error")) {
      const nlohmann::json& kind = answer["error"]["kind"];
      FUZZ_CHECK(kind == "refused" || kind == "bad-arguments" || kind == "not-available" || kind == "launcher-failed" ||
                 kind == "bad-request");
      if (kind == "launcher-failed") ++calls;
    } else if (!answer.contains("ready")) {
      ++calls;
    }
    bytes_.clear();
    ++answers;
    return true;
  }
  int answers = 0;
  int calls = 0;  // answers that came from the launcher

 private:
  std::string bytes_;
};

const HRESULT kStatuses[] = {S_OK, S_FALSE, E_FAIL, static_cast<HRESULT>(0x80000000)};
const char* const kMethods[] = {"StartGame",       "HelloWorld", "Hello",
                                "get_InstallHost", "Update",     "put_AuthenticationTicket"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t launcherChoice = data[0];
  size_t chunk = 1 + data[1] % 64;
  if (data[1] >= 192) chunk = SIZE_MAX;
  FUZZ_CHECK(SUCCEEDED(ComInitialize()));
  {
    std::unique_ptr<FakeLauncherRegistration> registration;
    if (launcherChoice & 1) {
      registration = std::make_unique<FakeLauncherRegistration>();
      FakeLauncher& prototype = registration->prototype();
      prototype.status[kMethods[(launcherChoice >> 1) % 6]] = kStatuses[(launcherChoice >> 4) % 4];
      if (launcherChoice & 0x40) prototype.helloText = std::u16string(u"\xDC00 \xD800");
      if (launcherChoice & 0x80) prototype.installHostText.reset();
    }
    HostSession session("tovask.com", (launcherChoice & 0x20) != 0);
    FuzzSource source(data + 2, size - 2, chunk);
    CheckingSink sink;
    ServeConnection(source, sink, session);
    FUZZ_CHECK(!session.holdsLauncher());
    if (registration) {
      FUZZ_CHECK(registration->created().size() <= 1);
      // Only a call makes a launcher: a connection that got no call answered has none.
      if (sink.calls == 0) FUZZ_CHECK(registration->created().empty());
      for (const auto& launcher : registration->created()) {
        FUZZ_CHECK(launcher->references == 0);
        FUZZ_CHECK(launcher->callsWhileReleased == 0);
      }
    }
  }
  ComUninitialize();
  return 0;
}
