// The object page script holds: six launcher methods, no properties.
#pragma once

#include "npapi/npapi.h"

extern NPClass npcRefObject;
