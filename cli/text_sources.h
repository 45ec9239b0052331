#pragma once
// Where the command line's text arguments come from: the argument itself, read in place,
// standard input for "-", or a file for "@FILE". Each is one token stream; standard input and
// files are read as they are consumed, so their size never matters.

#include <memory>

#include "base/posix_io.h"
#include "cli/token_census.h"
#include "group/byte_source.h"
#include "group/token_stream.h"

namespace ectally {

class TextArguments {
 public:
  static constexpr int kMaxTexts = 3;

  TextArguments() = default;
  TextArguments(const TextArguments&) = delete;
  TextArguments& operator=(const TextArguments&) = delete;

  // Checks and opens the `count` text arguments `texts`, allocating nothing. False when the
  // command line is wrong: more than one "-" (the hint is written), or a file that cannot be
  // read (an error naming it is written). Either way nothing has been read yet.
  bool open(char** texts, int count);
  // Sets up the token streams, named by `names` (one per text) in error messages when given.
  // It allocates their buffers, so it runs inside the error boundary, where memory exhausted
  // is the "Out of space" report.
  void start_reading(const char* const* names = nullptr);
  TokenStream& operator[](int i) { return *streams_[i]; }
  // The bytes of text argument i, for a reader of its own; not to be mixed with its stream.
  ByteSource& source(int i) { return *censuses_[i]; }
  // The count of text argument i's tokens, once finish_reading has run.
  const TokenCensus& census(int i) const { return *censuses_[i]; }
  // Reads what the operation left of each text, for the counts.
  void finish_reading();

 private:
  int count_ = 0;
  const char* texts_[kMaxTexts] = {};
  int descriptors_[kMaxTexts] = {-1, -1, -1};
  FileDescriptor files_[kMaxTexts];  // those of the files named
  std::unique_ptr<ByteSource> sources_[kMaxTexts];
  std::unique_ptr<TokenCensus> censuses_[kMaxTexts];
  std::unique_ptr<TokenStream> streams_[kMaxTexts];
};

}  // namespace ectally
