#pragma once
// Helpers shared by the tests: big integers from hex, C results as strings, token streams and
// the command line as a subprocess.

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "group/group.h"

namespace ectally::testing {

// The library error reports, word for word.
inline const std::string kInputFormatReport =
    "\nMIRACL error from routine instr\n              called from cinstr\n"
    "              called from your program\nInput format error\n";
inline const std::string kTooBigReport =
    "\nMIRACL error from routine cinstr\n              called from your program\n"
    "Overflow - Number too big\n";
inline const std::string kTooLongReport =
    "\nMIRACL error from routine putdig\n              called from instr\n"
    "              called from cinstr\n              called from your program\n"
    "Overflow - Number too big\n";

BnPtr bn_hex(const std::string& hex);
std::string to_hex(const BIGNUM* value);
// A scalar's value in a BIGNUM, for comparing with OpenSSL (tests only: the library never
// puts a secret into a BIGNUM).
BnPtr to_bn(const SecretScalar& scalar);
SecretScalar from_bn(const BIGNUM* value);
// The affine coordinates of a point other than the point at infinity, in lower-case hex.
std::string x_hex(const Point& point);
// The four limbs of a value below 2^256.
void to_limbs(const BIGNUM* value, std::uint64_t (&limbs)[4]);
std::string y_hex(const Point& point);

// Takes a result of the C interface and releases it.
std::string take(char* result);

// A token stream over its own copy of `text`.
class Tokens {
 public:
  explicit Tokens(std::string text) : text_(std::move(text)), source_(text_), stream_(source_) {}
  operator TokenStream&() { return stream_; }
  TokenStream& stream() { return stream_; }

 private:
  std::string text_;
  TextSource source_;
  TokenStream stream_;
};

// The point token pair of a point, converted to affine form first.
std::string pair_text(const Curve& curve, const Point& point);
// The point named by a point token pair.
Point point_from(const Curve& curve, const std::string& pair);

// The i-th point token pair (from 0) of a text of pairs separated by single spaces.
std::string pair_at(const std::string& text, std::size_t i);

// Splits on runs of spaces; empty tokens (the x of the point at infinity) are kept.
std::vector<std::string> split_on_space(const std::string& text);
// The subsets of 1..n of size t, each in increasing order: the trustees who may decrypt.
std::vector<std::vector<std::size_t>> index_subsets(std::size_t n, std::size_t t);

struct Run {
  int status = -1;  // exit status, or -1 when the process did not exit normally
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
  long peak_kib = 0;  // the largest resident set the process reached
};

// How a child's standard streams are set up.
struct RunOptions {
  enum class Input { kPipe, kClosed, kPath };
  Input input_kind = Input::kPipe;
  std::string input;                // fed through the pipe
  std::string input_path;           // opened read-only as standard input (a file or a directory)
  std::size_t input_repeat = 1;     // the pipe input is fed this many times over
  bool output_reader_gone = false;  // standard output is a pipe whose reader has exited
  std::vector<std::string> environment;  // extra NAME=value entries
  int cpu_seconds = 0;  // when set, the child is killed after this much processor time
};

// Runs the ectally executable with `args` (program name excluded), feeding `input` on stdin.
Run run_cli(const std::vector<std::string>& args, const std::string& input = "");
Run run_cli(const std::vector<std::string>& args, const RunOptions& options);

// Runs any command with arguments; the first element is the program.
Run run_program(const std::vector<std::string>& argv, const std::string& input = "");
Run run_program(const std::vector<std::string>& argv, const RunOptions& options);

}  // namespace ectally::testing
