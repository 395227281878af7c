/*
 * Reads frames until the input stops, answering each message through the session. A broken frame
 * ends the loop, and every way out releases the session's launcher and logs why the connection
 * ended.
 */
#include "host/host_connection.h"

#include <string>

void ServeConnection(ByteSource& input, ByteSink& output, HostSession& session) {
  std::string message;
  const char* end = "input ended";
  for (;;) {
    FrameRead read = ReadFrame(input, message);
    if (read == FrameRead::Message) {
      // A browser that no longer reads has closed the connection.
      if (!WriteFrame(output, session.answer(message))) {
        end = "error: the browser no longer reads";
        break;
      }
      continue;
    }
    // An empty or oversized frame gets one bad-request answer with a null id, since no id was
    // read, and then stops the loop; a truncated frame gets no answer.
    if (read == FrameRead::Empty || read == FrameRead::TooLong) {
      const char* why =
          read == FrameRead::Empty ? "A message of length 0 is not a request." : "The message is longer than 1 MiB.";
      WriteFrame(output, EncodeAnswer(HostAnswer::Error(std::nullopt, ErrorKind::BadRequest, why)));
      end = read == FrameRead::Empty ? "error: a message of length 0" : "error: a message longer than 1 MiB";
    } else if (read == FrameRead::Truncated) {
      end = "error: input ended inside a message";
    }
    break;
  }
  session.end();
  LogEvent(session.log(), std::string("end: ") + end);
}
