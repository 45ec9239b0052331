#include "cli/vote_command.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/atomic_file.h"
#include "base/choice_text.h"
#include "base/wipe.h"
#include "cli/step_words.h"
#include "ectally_election.h"

namespace ectally {
namespace {

constexpr const char* kUsage = R"(usage: ectally vote FOLDER [--out FILE]

One ballot of the election in FOLDER with its proof, as one line for 'ectally ballot-box add'.
The choice (a number from 1 to the option count) is read from standard input, with a prompt
when it is a terminal; it is never taken from the command line, where other users can read
it. The ballot line goes to standard output, or to the new file FILE with --out; its ballot
code, which the voter keeps to find the ballot in the box, goes to standard error. For
kiosks, tests and demos: real voters use a booth.

Exit status: 0 done, 1 wrong command line, 2 refused (one line says why), 3 the ballot
could not be written. See ectally(1).
)";

// Terminal echo off while the choice is typed, back on when this goes.
class QuietTerminal {
 public:
  QuietTerminal() {
    on_terminal_ = ::tcgetattr(STDIN_FILENO, &saved_) == 0;
    if (!on_terminal_) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;
  ~QuietTerminal() {
    if (on_terminal_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }

 private:
  termios saved_{};
  bool on_terminal_ = false;
};

// The first line of standard input as a choice; false when it is none. The characters are as
// secret as the choice: they are read into a buffer of a fixed size, looked at only through
// masks, and never shown; whether a read brought the end of the line is all that steers the
// reading, and that much the reads themselves tell.
bool read_choice(std::int32_t& choice) {
  std::array<unsigned char, 32> line{};
  field::WipedOnExit<std::array<unsigned char, 32>> wiped(line);
  std::size_t size = 0;
  while (size < line.size()) {
    const ssize_t got = ::read(STDIN_FILENO, line.data() + size, line.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::uint32_t line_ended = 0;
    for (std::size_t i = size; i < size + static_cast<std::size_t>(got); ++i)
      line_ended |= ct::in_range(line[i], '\n', '\n');
    ct::declassify(&line_ended, sizeof line_ended);
    size += static_cast<std::size_t>(got);
    if (line_ended != 0) break;
  }
  std::uint32_t is_choice = 0;
  choice = static_cast<std::int32_t>(ct::choice_of_text(line.data(), size, is_choice));
  // Whether the line is a choice at all is said in the refusal, so it is public.
  ct::declassify(&is_choice, sizeof is_choice);
  return is_choice != 0;
}

int write_ballot(const std::string& out, const char* line) {
  std::string text = std::string(line) + "\n";
  if (out.empty()) return cli::print(text) ? cli::kStepDone : cli::kOutputFailed;
  const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return cli::refused(out + ": " + std::strerror(errno));
  const bool written = write_all(fd, text.data(), text.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !written) return cli::refused(out + ": " + std::strerror(errno));
  return cli::kStepDone;
}

}  // namespace

int vote_command(int argc, char** argv) {
  const auto words = cli::read_words(argc, argv, 2, {"--out"});
  if (!words) return cli::kWrongWords;
  if (words->help) return cli::print_usage(kUsage);
  if (!cli::expect_positional(*words, 1, "ectally vote FOLDER [--out FILE]"))
    return cli::kWrongWords;
  const auto out = words->options.find("--out");
  const std::string out_file = out == words->options.end() ? "" : out->second;
  std::int32_t choice = 0;
  bool is_choice = false;
  if (::isatty(STDIN_FILENO) == 1) {
    std::fputs("your choice (its number; not shown): ", stderr);
    std::fflush(stderr);
    QuietTerminal quiet;
    is_choice = read_choice(choice);
    std::fputs("\n", stderr);
  } else {
    is_choice = read_choice(choice);
  }
  if (!is_choice)
    return cli::refused(
        "standard input line 1: not a choice (a whole number from 1 to the "
        "option count)");
  char* line = nullptr;
  char* code = nullptr;
  ectally_error error{};
  const ectally_status status =
      ectally_election_vote(words->positional[0].c_str(), choice, &line, &code, &error);
  field::wipe(&choice, sizeof choice);
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  const int written = write_ballot(out_file, line);
  if (written == cli::kStepDone) std::fprintf(stderr, "ballot code: %s\n", code);
  ectally_free(line);
  ectally_free(code);
  return written;
}

}  // namespace ectally
