// How the plug-in names itself to the browser. Pages, the page helper and the
// installer match these texts exactly: see identity.cpp before changing one.
#pragma once

extern const char kPluginName[];
extern const char kPluginDescription[];
extern const char kMimeDescription[];
extern const char kMimeType[];
