#include "plugin/identity.h"

#include "common/build_config.h"

// Matched as they stand, not prose to polish: the page helper embeds by the MIME
// type, pages find the plug-in in navigator.plugins by its name, the installer
// registers the same name and type, and browsers route the embed by the MIME
// description.
const char kPluginName[] = "TovaskLauncherPlugin";
const char kPluginDescription[] = "<a href=\"" ZURADIDI_HOME_PAGE_URL "\">TovaskLauncherPlugin</a> plugin.";
const char kMimeType[] = "application/x-vnd-tovask-launcher";
const char kMimeDescription[] = "application/x-vnd-tovask-launcher:.launcher:" ZURADIDI_CONTACT_ADDRESS;
