#include "front/text_sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The file `name` opened for reading, or -1 after an error naming it on standard error. A
// directory opens like a file and then reads as empty; it must not pass for one.
int open_text_file(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  int error = errno;
  if (fd >= 0) {
    struct stat status;
    if (fstat(fd, &status) != 0) {
      error = errno;
    } else if (S_ISDIR(status.st_mode)) {
      error = EISDIR;
    } else {
      return fd;
    }
    ::close(fd);
  }
  std::fprintf(stderr, "ectally: cannot read '%s': %s\n", name, std::strerror(error));
  return -1;
}

}  // namespace

ArgumentSources::~ArgumentSources() {
  for (int i = 0; i < kMaxTexts; ++i)
    if (owned_[i]) ::close(fds_[i]);
}

bool ArgumentSources::open(char** texts, int count) {
  int from_stdin = 0;
  for (int i = 0; i < count; ++i) from_stdin += is_standard_input(texts[i]) ? 1 : 0;
  if (from_stdin > 1) {
    print_hint();
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (is_standard_input(texts[i])) {
      fds_[i] = STDIN_FILENO;
    } else if (is_file(texts[i])) {
      fds_[i] = open_text_file(texts[i] + 1);
      if (fds_[i] < 0) return false;
      owned_[i] = true;
    }
  }
  return true;
}

DescriptorBuffer::int_type DescriptorBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.get(), kSize);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return traits_type::eof();
  setg(buffer_.get(), buffer_.get(), buffer_.get() + got);
  return traits_type::to_int_type(*gptr());
}

bool TextArguments::open(char** texts, int count) {
  if (!sources_.open(texts, count)) return false;
  for (int i = 0; i < count; ++i) {
    const int fd = sources_.descriptor(i);
    if (is_standard_input(texts[i])) {
      streams_[i] = &std::cin;
    } else if (fd >= 0) {
      buffers_[i] = std::make_unique<DescriptorBuffer>(fd);
      owned_[i] = std::make_unique<std::istream>(buffers_[i].get());
      streams_[i] = owned_[i].get();
    } else {
      owned_[i] = std::make_unique<std::istringstream>(std::string(texts[i]));
      streams_[i] = owned_[i].get();
    }
    use_token_rules(*streams_[i]);
  }
  return true;
}

}  // namespace ectally
