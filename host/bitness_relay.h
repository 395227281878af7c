// Windows: a launcher is an in-process server of one bitness, and it may be
// installed or re-registered long after this host. A host that finds the
// launcher's class only in the other registry view hands the whole
// conversation to the other bitness's host, installed beside it.
#pragma once

#include <optional>

#include "host/stdio_streams.h"

// Set in the other host's environment: a host started with it never hands on again.
constexpr wchar_t kHandedOnVariable[] = L"TOVASK_LAUNCHER_HOST_HANDED_ON";

// The other host's exit status once it has served the conversation; nothing
// when this host serves it (the class is in its own view or in neither, this
// host was itself handed the conversation, or the other host is missing or
// would not start).
std::optional<int> HandOnToOtherBitness(const ConversationStreams& streams);
