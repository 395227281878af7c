// A native messaging host that does nothing: every request gets
// {"v":1,"id":<its id>,"status":0} at once, the readiness request
// {"v":1,"id":<its id>,"ready":true}. The benchmark measures the
// extension route against it, the least a call through the browser can cost.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr uint32_t kMaxMessage = 1024 * 1024;

bool ReadAll(void* data, size_t size) { return size == 0 || std::fread(data, 1, size, stdin) == size; }

void Write(const std::string& text) {
  const uint32_t length = static_cast<uint32_t>(text.size());
  std::fwrite(&length, sizeof length, 1, stdout);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::vector<char> buffer;
  for (;;) {
    uint32_t length = 0;
    if (!ReadAll(&length, sizeof length) || length == 0 || length > kMaxMessage) return 0;
    buffer.resize(length);
    if (!ReadAll(buffer.data(), length)) return 0;
    const nlohmann::json request = nlohmann::json::parse(buffer.begin(), buffer.end(), nullptr, false);
    nlohmann::json answer = {{"v", 1}, {"id", nullptr}, {"status", 0}};
    if (request.is_object() && request.contains("id")) answer["id"] = request["id"];
    if (request.is_object() && request.contains("ready") && !request.contains("method")) {
      answer.erase("status");
      answer["ready"] = true;
    }
    Write(answer.dump());
  }
}
