// The launcher's behaviour as the environment sets it. Read at every call, so a
// test (or a tester with a debugger) can change it while a page is open.
#pragma once

#include <optional>
#include <string>

#include "platform/com.h"
#include "tools/reference_launcher/text.h"

namespace reflauncher {

enum class Method { StartGame, HelloWorld, Hello, InstallHost, Update, AuthenticationTicket };

// The variable's value as UTF-16, or nothing when it is not set (set but empty is "").
std::optional<Text> EnvironmentText(const char* name);

// TOVASK_LAUNCHER_FAIL names the method (or "all").
bool MethodFails(Method method);
// TOVASK_LAUNCHER_STATUS, for the methods that return no text; S_OK when unset or unreadable.
HRESULT ChosenStatus();
// TOVASK_LAUNCHER_UNAVAILABLE=1.
bool Unavailable();
// TOVASK_LAUNCHER_NOISE=1.
bool Noisy();
// TOVASK_LAUNCHER_PUMP_MS: how long each call runs the host's message loop; 0 when unset or unreadable.
unsigned PumpMilliseconds();

Text HelloText();
Text InstallHostText();

}  // namespace reflauncher
