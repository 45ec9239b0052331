#include "cli/text_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/printable.h"
#include "cli/usage.h"

namespace ectally {
namespace {

bool is_standard_input(const char* text) { return std::strcmp(text, "-") == 0; }

// No valid text starts with "@": it is no radix-64 digit, so the form takes no meaning away.
bool is_file(const char* text) { return text[0] == '@'; }

void report_unreadable(const char* name, int error) {
  std::fprintf(stderr, "ectally: cannot read '%s': %s\n", printable_input(name).c_str(),
               std::strerror(error));
}

// A file opened for reading, or none after the error naming it has been written.
FileDescriptor open_file(const char* name) {
  FileDescriptor file(::open(name, O_RDONLY | O_CLOEXEC));
  if (!file.is_open()) {
    report_unreadable(name, errno);
    return file;
  }
  // A directory opens like a file; it must not pass for one.
  struct stat status;
  const int error = fstat(file.get(), &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error != 0) {
    report_unreadable(name, error);
    file.reset();
  }
  return file;
}

}  // namespace

bool TextArguments::open(char** texts, int count) {
  int from_stdin = 0;
  for (int i = 0; i < count; ++i) from_stdin += is_standard_input(texts[i]) ? 1 : 0;
  if (from_stdin > 1) {
    std::fputs("ectally: only one text may be read from standard input (\"-\")\n", stderr);
    print_hint();
    return false;
  }
  for (int i = 0; i < count; ++i) {
    texts_[i] = texts[i];
    count_ = i + 1;
    if (is_standard_input(texts[i])) {
      descriptors_[i] = STDIN_FILENO;
    } else if (is_file(texts[i])) {
      files_[i] = open_file(texts[i] + 1);
      if (!files_[i].is_open()) return false;
      descriptors_[i] = files_[i].get();
    }
  }
  return true;
}

void TextArguments::start_reading(const char* const* names) {
  for (int i = 0; i < count_; ++i) {
    if (descriptors_[i] >= 0) {
      sources_[i] = std::make_unique<DescriptorSource>(descriptors_[i]);
    } else {
      sources_[i] = std::make_unique<TextSource>(texts_[i]);
    }
    censuses_[i] = std::make_unique<TokenCensus>(*sources_[i]);
    streams_[i] = names != nullptr ? std::make_unique<TokenStream>(*censuses_[i], names[i])
                                   : std::make_unique<TokenStream>(*censuses_[i]);
  }
}

void TextArguments::finish_reading() {
  for (int i = 0; i < count_; ++i) censuses_[i]->finish();
}

}  // namespace ectally
