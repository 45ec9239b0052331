#include "front/text_sources.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "front/usage.h"
#include "group/token_reader.h"

namespace ectally {
namespace {

bool is_standard_input(const char* text) { return std::strcmp(text, "-") == 0; }

// No valid text starts with "@": it is no radix-64 digit, so the form takes no meaning away.
bool is_file(const char* text) { return text[0] == '@'; }

void report_unreadable(const char* name, int error) {
  std::fprintf(stderr, "ectally: cannot read '%s': %s\n", name, std::strerror(error));
}

}  // namespace

bool TextArguments::open(char** texts, int count) {
  int from_stdin = 0;
  for (int i = 0; i < count; ++i) from_stdin += is_standard_input(texts[i]) ? 1 : 0;
  if (from_stdin > 1) {
    print_hint();
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (is_standard_input(texts[i])) {
      streams_[i] = &std::cin;
    } else if (is_file(texts[i])) {
      const char* name = texts[i] + 1;
      // A directory opens like a file and then reads as empty; it must not pass for one.
      struct stat status;
      if (stat(name, &status) != 0) {
        report_unreadable(name, errno);
        return false;
      }
      if (S_ISDIR(status.st_mode)) {
        report_unreadable(name, EISDIR);
        return false;
      }
      errno = 0;
      files_[i] = std::make_unique<std::ifstream>(name, std::ios::in | std::ios::binary);
      if (!files_[i]->is_open()) {
        report_unreadable(name, errno != 0 ? errno : EACCES);
        return false;
      }
      streams_[i] = files_[i].get();
    } else {
      inline_[i] = std::make_unique<std::istringstream>(std::string(texts[i]));
      streams_[i] = inline_[i].get();
    }
    use_token_rules(*streams_[i]);
  }
  return true;
}

}  // namespace ectally
