#pragma once
// Where the command line's text arguments come from: the argument itself, standard input for
// "-", or a file for "@FILE". Each is one token stream; a file is read as it is consumed, like
// standard input, so its size never matters.

#include <fstream>
#include <istream>
#include <memory>
#include <sstream>

namespace ectally {

class TextArguments {
 public:
  static constexpr int kMaxTexts = 3;

  // Opens the `count` text arguments `texts`. False when the command line is wrong: more than
  // one "-" (the hint is written), or a file that cannot be read (an error naming it is
  // written). Either way nothing has been read yet.
  bool open(char** texts, int count);
  std::istream& operator[](int i) { return *streams_[i]; }

 private:
  std::unique_ptr<std::istringstream> inline_[kMaxTexts];
  std::unique_ptr<std::ifstream> files_[kMaxTexts];
  std::istream* streams_[kMaxTexts] = {};
};

}  // namespace ectally
