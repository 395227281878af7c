// tovask-launcher-host: the native messaging host a browser extension starts
// for one page connection. It ignores its arguments: the browser, not the host,
// decides which extension may start it.
#include "common/build_config.h"
#include "host/diagnostics_log.h"
#include "host/host_connection.h"
#include "host/host_session.h"
#include "host/stdio_streams.h"
#include "launcher/com_apartment.h"

int main() {
  PrepareStandardStreams();
  // Without an apartment no launcher can be created; each call then says so.
  ComInitialize();
  int status = 0;
  DiagnosticsLog log = StartDiagnosticsLog();
  try {
    HostSession session(ZURADIDI_PRODUCT_WEB_DOMAIN, ZURADIDI_ALLOW_HTTP != 0, log);
    StandardInput input;
    StandardOutput output;
    ServeConnection(input, output, session);
  } catch (...) {
    // Out of memory, say: the session's launcher is released on the way out.
    status = 1;
    LogEvent(log, "error: stopped by an exception");
  }
  ComUninitialize();
  return status;
}
