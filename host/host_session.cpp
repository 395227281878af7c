#include "host/host_session.h"

#include <optional>
#include <utility>

#include "common/site_rules.h"
#include "launcher/launcher_instance.h"

namespace {

// The refusal, or nothing when the arguments fit the method.
std::optional<HostAnswer> RefuseArguments(const HostRequest& request) {
  const LauncherMethod& method = *request.method;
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

}  // namespace

std::string HostSession::answer(const std::string& message) {
  HostRequest request;
  HostAnswer refusal;
  if (!ParseRequest(message, request, refusal)) return EncodeAnswer(refusal);
  return EncodeAnswer(handle(request));
}

HostAnswer HostSession::handle(const HostRequest& request) {
  if (JudgeOrigin(request.origin.data(), request.origin.size(), domain_, allowHttp_) != OriginVerdict::ProductSite) {
    return HostAnswer::Error(request.id, ErrorKind::Refused, "The page is not one of the product's secure pages.");
  }
  if (std::optional<HostAnswer> refusal = RefuseArguments(request)) return *refusal;

  if (!launcher_) launcher_ = GetITovaskLauncherInstance();
  if (!launcher_) {
    return HostAnswer::Error(request.id, ErrorKind::NotAvailable, "The launcher is not installed or cannot start.");
  }
  // Our own reference for the length of the call, whatever the launcher does meanwhile.
  LauncherReference held = LauncherReference::Retain(launcher_.get());

  const LauncherMethod& method = *request.method;
  const char* texts[kMaxLauncherArguments] = {};
  for (size_t i = 0; i < request.args.size(); ++i) texts[i] = request.args[i]->c_str();
  LauncherMessage ssMess;
  ssMess[0] = '\0';
  int32_t status = method.call(held.get(), texts, ssMess);
  if (status < 0) {
    return HostAnswer::Failure(request.id, status, std::string("The launcher's ") + method.name + " failed.");
  }
  if (method.result == LauncherResult::Text) return HostAnswer::Text(request.id, ssMess);
  return HostAnswer::Status(request.id, status);
}
