// A launcher that talks on the console and starts helpers, as real ones do:
// inside a call it prints on standard output and standard error, through the C
// runtime and through the system, then runs the noisy child (its own folder's
// tovask_launcher_noisy_child) with the standard streams the process has, and
// waits for it.
#pragma once

namespace reflauncher {

// The child's file name (without .exe) in the launcher's own folder.
constexpr const char* kNoisyChildName = "tovask_launcher_noisy_child";

void MakeNoise(const char* method);

}  // namespace reflauncher
