// The module's site rules as a filter, for a reference to judge the same texts:
// each input line is a mode letter and the text in hex ("o" an origin, "O" an
// origin in a build that allows http, "h" a location.host), each output line
// "1" where the rule serves the page and "0" where it does not.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "common/site_rules.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decode(const std::string& hex, std::string& text) {
  if (hex.size() % 2 != 0) return false;
  text.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int high = HexDigit(hex[i]);
    int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    text.push_back(static_cast<char>(high * 16 + low));
  }
  return true;
}

bool Serves(char mode, const std::string& text, const char* domain) {
  if (mode == 'h') return HostIsWithinDomain(text.data(), text.size(), domain);
  return JudgeOrigin(text.data(), text.size(), domain, mode == 'O') == OriginVerdict::ProductSite;
}

int Run(const char* domain) {
  std::string line;
  std::string text;
  while (std::getline(std::cin, line)) {
    if (line.size() < 2 || line[1] != ' ' || !Decode(line.substr(2), text)) {
      std::fprintf(stderr, "site_rules_judge: unreadable line\n");
      return 2;
    }
    std::cout << (Serves(line[0], text, domain) ? "1\n" : "0\n");
  }
  std::cout.flush();
  return std::cout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: site_rules_judge DOMAIN < lines\n");
    return 2;
  }
  try {
    return Run(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "site_rules_judge: %s\n", error.what());
    return 2;
  }
}
