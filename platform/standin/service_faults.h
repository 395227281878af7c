/*
 * What the service code calls: ask whether to fail, and adjust the live-BSTR count.
 */
#pragma once

#include "platform/standin/standin_control.h"

namespace standin {
bool ServiceFails(Service service);
void CountBstr(long delta);
}  // namespace standin
