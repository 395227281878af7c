// The loop of one connection: frames in, one answer out for each, until the
// input ends or breaks the framing.
#pragma once

#include "host/host_session.h"
#include "host/message_framing.h"

// Returns when the connection is over, with the session's launcher released.
void ServeConnection(ByteSource& input, ByteSink& output, HostSession& session);
