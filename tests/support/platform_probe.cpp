#include "tests/support/platform_probe.h"

#include "platform/com.h"
#if !defined(_WIN32)
#include "platform/standin/standin_control.h"
#endif

bool ApartmentEntered() {
  APTTYPE type;
  APTTYPEQUALIFIER qualifier;
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

long LiveBstrs() {
#if defined(_WIN32)
  return -1;
#else
  return standin::LiveBstrCount();
#endif
}
