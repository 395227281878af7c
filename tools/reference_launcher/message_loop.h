// Runs the host's message loop for a while inside a launcher call, as a real
// launcher does when it waits on another process or shows a window: the page
// may then call again, remove its element or leave.
#pragma once

namespace reflauncher {

void RunHostMessageLoop(unsigned milliseconds);

}  // namespace reflauncher
