#pragma once
// Where the command line's text arguments come from: the argument itself, standard input for
// "-", or a file for "@FILE". Files are opened before any operation runs, so a file that
// cannot be read is a wrong command line (status 1), never a library error. Standard input and
// files are read through their descriptors as they are consumed, so their size never matters.

#include <istream>
#include <memory>
#include <sstream>
#include <streambuf>

namespace ectally {

constexpr int kMaxTexts = 3;

// The descriptors of one command line's text arguments.
class ArgumentSources {
 public:
  ArgumentSources() = default;
  ArgumentSources(const ArgumentSources&) = delete;
  ArgumentSources& operator=(const ArgumentSources&) = delete;
  ~ArgumentSources();

  // Opens the files of the `count` text arguments `texts`. False when the command line is
  // wrong: more than one "-" (the hint is written), or a file that cannot be opened or is a
  // directory (an error naming it is written).
  bool open(char** texts, int count);
  // The descriptor text i is read from: standard input for "-", the opened file for @FILE;
  // -1 when the text is the argument itself.
  int descriptor(int i) const { return fds_[i]; }

 private:
  int fds_[kMaxTexts] = {-1, -1, -1};
  bool owned_[kMaxTexts] = {};
};

// A descriptor read with read(2) into a buffer of its own, as a stream buffer.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(new char[kSize]) {}

 protected:
  int_type underflow() override;

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  int fd_;
  std::unique_ptr<char[]> buffer_;
};

// The token streams of one command line's text arguments.
class TextArguments {
 public:
  // As ArgumentSources::open; nothing has been read when it returns.
  bool open(char** texts, int count);
  std::istream& operator[](int i) { return *streams_[i]; }

 private:
  ArgumentSources sources_;
  std::unique_ptr<DescriptorBuffer> buffers_[kMaxTexts];
  std::unique_ptr<std::istream> owned_[kMaxTexts];
  std::istream* streams_[kMaxTexts] = {};
};

}  // namespace ectally
