// tovask-launcher-host: the native messaging host a browser extension starts
// for one page connection. It ignores its arguments: the browser, not the host,
// decides which extension may start it.
#include <cstdio>

#include "common/build_config.h"
#include "host/diagnostics_log.h"
#include "host/host_connection.h"
#include "host/host_session.h"
#include "host/stdio_streams.h"
#include "launcher/com_apartment.h"

#ifdef _WIN32
#include "host/bitness_relay.h"
#endif

namespace {

int Serve(const ConversationStreams& streams) {
#ifdef _WIN32
  if (std::optional<int> status = HandOnToOtherBitness(streams)) return *status;
#endif
  // Without an apartment no launcher can be created; each call then says so.
  ComInitialize();
  int status = 0;
  DiagnosticsLog log = StartDiagnosticsLog();
  try {
    HostSession session(ZURADIDI_PRODUCT_WEB_DOMAIN, ZURADIDI_ALLOW_HTTP != 0, log);
    ConversationInput input(streams);
    ConversationOutput output(streams);
    ServeConnection(input, output, session);
  } catch (...) {
    // Out of memory, say: the session's launcher is released on the way out.
    status = 1;
    LogEvent(log, "error: stopped by an exception");
  }
  ComUninitialize();
  return status;
}

}  // namespace

int main() {
  try {
    // Before anything can create a launcher: it must never see the conversation.
    ConversationStreams streams;
    if (!streams.Take()) {
      std::fputs("tovask-launcher-host: cannot keep the browser's streams apart from the launcher's\n", stderr);
      return 1;
    }
    return Serve(streams);
  } catch (...) {
    return 1;
  }
}
