// One page connection: every request judged on its own (origin, arguments),
// one launcher created on the first call that passes and kept until the
// connection ends. The readiness request is judged by its origin alone.
#pragma once

#include <string>
#include <utility>

#include "host/diagnostics_log.h"
#include "host/host_protocol.h"
#include "launcher/launcher_reference.h"

class HostSession {
 public:
  // The site rules' domain and http switch: the build's own in the program, any in tests.
  HostSession(const char* domain, bool allowHttp, DiagnosticsLog log = DiagnosticsLog())
      : domain_(domain), allowHttp_(allowHttp), log_(std::move(log)) {}
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // The JSON answer to one message.
  std::string answer(const std::string& message);
  HostAnswer handle(const HostRequest& request);

  bool holdsLauncher() const { return static_cast<bool>(launcher_); }
  const DiagnosticsLog& log() const { return log_; }
  // The connection is over: the launcher goes.
  void end();

 private:
  const char* domain_;
  bool allowHttp_;
  DiagnosticsLog log_;
  LauncherReference launcher_;
};
