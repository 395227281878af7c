/*
 * Turns each message into one encoded answer. ParseRequest either gives a refusal or hands the
 * request to handle. handle judges the origin, answers readiness, checks the arguments, creates
 * the launcher on first need and calls the chosen method. launcher_ persists across messages until
 * end drops it. Origins, calls and answer shapes are logged, never arguments or launcher text.
 */
#include "host/host_session.h"

#include <optional>
#include <utility>

#include "common/site_rules.h"
#include "launcher/launcher_instance.h"

namespace {

// The refusal, or nothing when the arguments fit the method.
std::optional<HostAnswer> RefuseArguments(const HostRequest& request) {
  const LauncherMethod& method = *request.method;
  // The count is checked first, so a wrong count is reported before a non-string argument. Invalid
  // Unicode is refused only when count and types fit.
  if (request.args.size() != method.stringCount) {
    return HostAnswer::Error(
        request.id, ErrorKind::BadArguments,
        std::string(method.name) + " takes " + std::to_string(method.stringCount) + " string argument(s).");
  }
  for (const auto& arg : request.args) {
    if (!arg) return HostAnswer::Error(request.id, ErrorKind::BadArguments, "An argument is not a string.");
  }
  if (request.invalidUnicode) {
    return HostAnswer::Error(request.id, ErrorKind::BadArguments, "An argument is not valid Unicode.");
  }
  return std::nullopt;
}

// "id=-" marks a request or refusal whose id could not be read.
std::string IdForLog(const std::optional<uint64_t>& id) { return "id=" + (id ? std::to_string(*id) : "-"); }

// The answer's shape and kind; never its text, which may be a secret of the launcher's.
std::string AnswerEvent(const HostAnswer& answer) {
  std::string event = IdForLog(answer.id) + " answer ";
  switch (answer.shape) {
    case HostAnswer::Shape::Status: return event + "status=" + std::to_string(answer.status);
    case HostAnswer::Shape::Text: return event + "text";
    case HostAnswer::Shape::Ready: return event + "ready";
    case HostAnswer::Shape::Error: break;
  }
  event += std::string("error=") + ErrorKindName(answer.kind);
  if (answer.hasStatus) event += " status=" + std::to_string(answer.status);
  return event;
}

}  // namespace

std::string HostSession::answer(const std::string& message) {
  HostRequest request;
  HostAnswer refusal;
  HostAnswer answer = ParseRequest(message, request, refusal) ? handle(request) : refusal;
  if (IsLogging(log_)) LogEvent(log_, AnswerEvent(answer));
  return EncodeAnswer(answer);
}

HostAnswer HostSession::handle(const HostRequest& request) {
  bool served =
      JudgeOrigin(request.origin.data(), request.origin.size(), domain_, allowHttp_) == OriginVerdict::ProductSite;
  if (IsLogging(log_)) {
    LogEvent(log_,
             IdForLog(request.id) + " origin " + QuotedForLog(request.origin) + (served ? " served" : " refused"));
  }
  if (!served) {
    return HostAnswer::Error(request.id, ErrorKind::Refused, "The page is not one of the product's secure pages.");
  }
  // Ready means the page is served, not that a launcher is there: asking must start nothing.
  if (request.ready) return HostAnswer::Ready(request.id);
  if (!request.method) return HostAnswer::Error(request.id, ErrorKind::BadRequest, "The request names no method.");
  if (std::optional<HostAnswer> refusal = RefuseArguments(request)) return *refusal;

  // While creation fails, launcher_ stays empty, so each later call tries again and logs the
  // outcome.
  if (!launcher_) {
    launcher_ = GetITovaskLauncherInstance();
    LogEvent(log_, launcher_ ? "launcher created" : "launcher cannot be created");
  }
  if (!launcher_) {
    return HostAnswer::Error(request.id, ErrorKind::NotAvailable, "The launcher is not installed or cannot start.");
  }
  // Our own reference for the length of the call, whatever the launcher does meanwhile.
  LauncherReference held = LauncherReference::Retain(launcher_.get());

  const LauncherMethod& method = *request.method;
  // Unused slots stay null. RefuseArguments has made the argument count equal the method's, and
  // the request owns the strings throughout the call.
  const char* texts[kMaxLauncherArguments] = {};
  for (size_t i = 0; i < request.args.size(); ++i) texts[i] = request.args[i]->c_str();
  LauncherMessage ssMess;
  // Starts empty, so a Text method that leaves it untouched answers with an empty string.
  ssMess[0] = '\0';
  // Before the call: a launcher that never returns still shows which call it had.
  if (IsLogging(log_)) LogEvent(log_, IdForLog(request.id) + " call " + method.name);
  int32_t status = method.call(held.get(), texts, ssMess);
  // A negative status is a failure, and the status is kept in the error answer; zero or more is
  // success.
  if (status < 0) {
    return HostAnswer::Failure(request.id, status, std::string("The launcher's ") + method.name + " failed.");
  }
  if (method.result == LauncherResult::Text) return HostAnswer::Text(request.id, ssMess);
  return HostAnswer::Status(request.id, status);
}

void HostSession::end() {
  // Only a held launcher is released and logged, so a second end, or a session that never made
  // one, writes nothing.
  if (launcher_) {
    launcher_.reset();
    LogEvent(log_, "launcher released");
  }
}
