// A launcher that talks on the console and starts helpers, as real ones do:
// inside a call it prints on standard output and standard error, through the C
// runtime and through the system, then runs the noisy child (its own folder's
// tovask_launcher_noisy_child) with the standard streams the process has, and
// waits for it.
#pragma once

namespace reflauncher {

// Where the program is left: the child's own log line says what it read.
constexpr const char* kNoisyChildName = "tovask_launcher_noisy_child";

void MakeNoise(const char* method);

}  // namespace reflauncher
