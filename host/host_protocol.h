// The host's side of the protocol with the extension, version 1: a JSON request
// read into a HostRequest, a HostAnswer written as JSON. Nothing here calls a
// launcher or judges an origin.
//
// The extension and the page helper match the field names of an answer ("v",
// "id", "status", "text", "ready", "error", "kind", "message") and the error
// kinds' names byte for byte, and the extension writes those of a request ("v",
// "id", "origin", "method", "args", "ready"); so do extensions already
// installed. They are the protocol, not wording, and stay as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/launcher_methods.h"

// Stays 1 while every addition is one an older peer reads as an error it
// already knows: a new request kind answered by an old host is bad-request.
constexpr int kProtocolVersion = 1;
// Ids are integers a script number holds exactly.
constexpr uint64_t kMaxRequestId = (uint64_t{1} << 53) - 1;

// Their names (ErrorKindName) are matched by the extension and the page helper.
enum class ErrorKind { Refused, BadArguments, NotAvailable, LauncherFailed, BadRequest };

struct HostRequest {
  std::optional<uint64_t> id;  // nothing when it could not be read
  std::string origin;
  // The readiness request: is this origin served? It names no method and makes no launcher.
  bool ready = false;
  const LauncherMethod* method = nullptr;  // set for every request but the readiness one
  // Each argument, or nothing for one that is not a string.
  std::vector<std::optional<std::string>> args;
  // Some string of the message was not valid Unicode (mended before parsing).
  bool invalidUnicode = false;
};

struct HostAnswer {
  enum class Shape { Status, Text, Ready, Error };
  std::optional<uint64_t> id;
  Shape shape = Shape::Error;
  int32_t status = 0;  // Status; Error when hasStatus
  std::string text;    // Text
  ErrorKind kind = ErrorKind::BadRequest;
  std::string message;  // Error; for people only, passed on to the page: nothing matches it
  bool hasStatus = false;

  static HostAnswer Status(std::optional<uint64_t> id, int32_t status);
  static HostAnswer Text(std::optional<uint64_t> id, std::string text);
  static HostAnswer Ready(std::optional<uint64_t> id);
  static HostAnswer Error(std::optional<uint64_t> id, ErrorKind kind, std::string message);
  static HostAnswer Failure(std::optional<uint64_t> id, int32_t status, std::string message);
};

const char* ErrorKindName(ErrorKind kind);

// True with the request filled in; false with the bad-request answer to give.
// A message that names a key twice in one object is refused: readers differ on
// which of the two counts, and the host must read what the extension meant.
bool ParseRequest(const std::string& json, HostRequest& request, HostAnswer& refusal);

// One answer as JSON text, always well-formed UTF-8.
std::string EncodeAnswer(const HostAnswer& answer);
