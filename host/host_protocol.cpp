#include "host/host_protocol.h"

#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

#include "host/unicode_repair.h"

using nlohmann::json;

namespace {

HostAnswer BadRequest(std::optional<uint64_t> id, const char* message) {
  return HostAnswer::Error(id, ErrorKind::BadRequest, message);
}

std::optional<uint64_t> ReadId(const json& value) {
  // Negative integers parse as signed, large ones as unsigned, fractions and exponents as floats.
  if (value.is_number_unsigned()) {
    uint64_t id = value.get<uint64_t>();
    if (id <= kMaxRequestId) return id;
  } else if (value.is_number_integer()) {
    int64_t id = value.get<int64_t>();
    if (id >= 0 && static_cast<uint64_t>(id) <= kMaxRequestId) return static_cast<uint64_t>(id);
  }
  return std::nullopt;
}

// Keys named twice in one object, found while parsing: the parsed value keeps
// only one of them, so afterwards the repetition could no longer be seen.
struct RepeatedKeys {
  std::vector<std::set<std::string>> open;  // the keys of each object being read, innermost last
  bool any = false;
  bool id = false;  // the request's own "id" is one of them
};

json ParseNotingRepeatedKeys(const std::string& text, RepeatedKeys& repeated) {
  json::parser_callback_t note = [&repeated](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: repeated.open.emplace_back(); break;
      case json::parse_event_t::object_end:
        if (!repeated.open.empty()) repeated.open.pop_back();
        break;
      case json::parse_event_t::key:
        if (!repeated.open.empty() && !repeated.open.back().insert(parsed.get<std::string>()).second) {
          repeated.any = true;
          if (repeated.open.size() == 1 && parsed == "id") repeated.id = true;
        }
        break;
      default: break;
    }
    return true;
  };
  // No exceptions: a parse error gives a discarded value.
  return json::parse(text, note, false);
}

bool IsVersion(const json& value) {
  return (value.is_number_unsigned() || value.is_number_integer()) && value.get<int64_t>() == kProtocolVersion;
}

}  // namespace

HostAnswer HostAnswer::Status(std::optional<uint64_t> id, int32_t status) {
  HostAnswer answer;
  answer.id = id;
  answer.shape = Shape::Status;
  answer.status = status;
  return answer;
}

HostAnswer HostAnswer::Text(std::optional<uint64_t> id, std::string text) {
  HostAnswer answer;
  answer.id = id;
  answer.shape = Shape::Text;
  answer.text = std::move(text);
  return answer;
}

HostAnswer HostAnswer::Ready(std::optional<uint64_t> id) {
  HostAnswer answer;
  answer.id = id;
  answer.shape = Shape::Ready;
  return answer;
}

HostAnswer HostAnswer::Error(std::optional<uint64_t> id, ErrorKind kind, std::string message) {
  HostAnswer answer;
  answer.id = id;
  answer.shape = Shape::Error;
  answer.kind = kind;
  answer.message = std::move(message);
  return answer;
}

HostAnswer HostAnswer::Failure(std::optional<uint64_t> id, int32_t status, std::string message) {
  HostAnswer answer = Error(id, ErrorKind::LauncherFailed, std::move(message));
  answer.status = status;
  answer.hasStatus = true;
  return answer;
}

// Matched byte for byte by the extension and the page helper: never reword.
const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Refused: return "refused";
    case ErrorKind::BadArguments: return "bad-arguments";
    case ErrorKind::NotAvailable: return "not-available";
    case ErrorKind::LauncherFailed: return "launcher-failed";
    case ErrorKind::BadRequest: break;
  }
  return "bad-request";
}

// The field names read here are the protocol's, written by the extension: never rename.
bool ParseRequest(const std::string& text, HostRequest& request, HostAnswer& refusal) {
  request = HostRequest();
  std::string repaired;
  request.invalidUnicode = RepairStringUnicode(text, repaired);
  RepeatedKeys repeated;
  json message = ParseNotingRepeatedKeys(repaired, repeated);
  if (message.is_discarded()) {
    refusal = BadRequest(std::nullopt, "The message is not well-formed JSON.");
    return false;
  }
  if (!message.is_object()) {
    refusal = BadRequest(std::nullopt, "The message is not a JSON object.");
    return false;
  }
  auto id = message.find("id");
  if (repeated.any) {
    // An id named once is still the request's own, and lets the extension match the refusal.
    std::optional<uint64_t> onlyId;
    if (!repeated.id && id != message.end()) onlyId = ReadId(*id);
    refusal = BadRequest(onlyId, "The message names a key twice in one object.");
    return false;
  }
  if (id == message.end() || !(request.id = ReadId(*id))) {
    refusal = BadRequest(std::nullopt, "The request has no id that is an integer from 0 to 2^53-1.");
    return false;
  }
  auto version = message.find("v");
  if (version == message.end() || !IsVersion(*version)) {
    refusal = BadRequest(request.id, "The request's protocol version \"v\" is missing or not 1.");
    return false;
  }
  auto origin = message.find("origin");
  if (origin == message.end() || !origin->is_string()) {
    refusal = BadRequest(request.id, "The request has no \"origin\" string.");
    return false;
  }
  auto method = message.find("method");
  auto args = message.find("args");
  auto ready = message.find("ready");
  if (ready != message.end()) {
    if (!ready->is_boolean() || !ready->get<bool>()) {
      refusal = BadRequest(request.id, "The readiness request's \"ready\" is not true.");
      return false;
    }
    if (method != message.end() || args != message.end()) {
      refusal = BadRequest(request.id, "A readiness request names no \"method\" and no \"args\".");
      return false;
    }
    request.origin = origin->get<std::string>();
    request.ready = true;
    return true;
  }
  if (method == message.end() || !method->is_string()) {
    refusal = BadRequest(request.id, "The request has no \"method\" string.");
    return false;
  }
  if (args == message.end() || !args->is_array()) {
    refusal = BadRequest(request.id, "The request has no \"args\" array.");
    return false;
  }
  const std::string& name = method->get_ref<const std::string&>();
  request.method = FindLauncherMethod(name.data(), name.size());
  if (!request.method) {
    refusal = BadRequest(request.id, "The method is not one of the launcher's six.");
    return false;
  }
  request.origin = origin->get<std::string>();
  for (const json& arg : *args) {
    if (arg.is_string()) {
      request.args.emplace_back(arg.get<std::string>());
    } else {
      request.args.emplace_back(std::nullopt);
    }
  }
  return true;
}

// The field names are the protocol's, matched by the extension: never rename.
std::string EncodeAnswer(const HostAnswer& answer) {
  nlohmann::ordered_json out;
  out["v"] = kProtocolVersion;
  if (answer.id) {
    out["id"] = *answer.id;
  } else {
    out["id"] = nullptr;
  }
  switch (answer.shape) {
    case HostAnswer::Shape::Status: out["status"] = answer.status; break;
    case HostAnswer::Shape::Text: out["text"] = answer.text; break;
    case HostAnswer::Shape::Ready: out["ready"] = true; break;
    case HostAnswer::Shape::Error: {
      nlohmann::ordered_json error;
      error["kind"] = ErrorKindName(answer.kind);
      error["message"] = answer.message;
      if (answer.hasStatus) error["status"] = answer.status;
      out["error"] = std::move(error);
      break;
    }
  }
  // Whatever a launcher's text holds, the answer stays valid UTF-8 and valid JSON.
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
