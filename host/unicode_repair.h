// The JSON library refuses a whole message for one bad string, but a request
// whose only fault is a text that is not Unicode deserves "bad-arguments", not
// "bad-request". So the strings are mended first, and the fault remembered.
#pragma once

#include <string>

// Copies json to repaired with, inside string literals, every byte that is not
// part of well-formed UTF-8 and every unpaired surrogate escape replaced by the
// escape \ufffd. Everything else, malformed JSON included, is copied unchanged.
// True when something was replaced.
bool RepairStringUnicode(const std::string& json, std::string& repaired);
