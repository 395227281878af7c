// Questions tests ask of the platform, answered by real COM on Windows and by
// the stand-in elsewhere.
#pragma once

// Whether the calling thread is inside a COM apartment.
bool ApartmentEntered();

// Live BSTRs, where the platform can count them; -1 where it cannot (Windows
// caches and reuses freed strings, so only the stand-in counts them).
long LiveBstrs();
