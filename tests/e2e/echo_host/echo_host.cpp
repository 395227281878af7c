// A native messaging host that does nothing: the readiness request gets
// {"v":1,"id":<its id>,"ready":true}, every other request
// {"v":1,"id":<its id>,"status":0}, at once. The benchmark measures the
// extension route against it, the least a call through the browser can cost.
// ECHO_HOST_MODE makes it a host the page helper must cope with:
//   before-readiness  a host older than the readiness request: it is a bad request
//   silent            reads every request and answers none
//   end-at-first-call ready, then ends without answering the first call
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  const char* mode_variable = std::getenv("ECHO_HOST_MODE");
  const std::string mode = mode_variable ? mode_variable : "";
  std::vector<char> buffer;
  for (;;) {
    uint32_t length = 0;
    if (!ReadAll(&length, sizeof length) || length == 0 || length > kMaxMessage) return 0;
    buffer.resize(length);
    if (!ReadAll(buffer.data(), length)) return 0;
    if (mode == "silent") continue;
    const nlohmann::json request = nlohmann::json::parse(buffer.begin(), buffer.end(), nullptr, false);
    const bool readiness = request.is_object() && request.contains("ready") && !request.contains("method");
    if (!readiness && mode == "end-at-first-call") return 0;
    nlohmann::json answer = {{"v", 1}, {"id", nullptr}};
    if (request.is_object() && request.contains("id")) answer["id"] = request["id"];
    if (readiness && mode == "before-readiness") {
      answer["error"] = {{"kind", "bad-request"}, {"message", "no method"}};
    } else if (readiness) {
      answer["ready"] = true;
    } else {
      answer["status"] = 0;
    }
    Write(answer.dump());
  }
}
