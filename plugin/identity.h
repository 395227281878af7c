// How the plug-in names itself to the browser.
#pragma once

extern const char kPluginName[];
extern const char kPluginDescription[];
extern const char kMimeDescription[];
extern const char kMimeType[];
