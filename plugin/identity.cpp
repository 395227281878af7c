#include "plugin/identity.h"

#include "common/build_config.h"

const char kPluginName[] = "TovaskLauncherPlugin";
const char kPluginDescription[] = "<a href=\"" ZURADIDI_HOME_PAGE_URL "\">TovaskLauncherPlugin</a> plugin.";
const char kMimeType[] = "application/x-vnd-tovask-launcher";
const char kMimeDescription[] = "application/x-vnd-tovask-launcher:.launcher:" ZURADIDI_CONTACT_ADDRESS;
