#include "cli/vote_command.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/step_call.h"
#include "api/step_calls.h"
#include "base/atomic_file.h"
#include "base/choice_text.h"
#include "base/posix_io.h"
#include "base/wipe.h"
#include "cli/step_words.h"
#include "ectally_election.h"
#include "steps/election_steps.h"

namespace ectally {
namespace {

constexpr const char* kUsage = R"(usage: ectally vote FOLDER [--out FILE]

One ballot of the election in FOLDER with its proof, as one line for 'ectally ballot-box add'.
The choice (a number from 1 to the option count) is read from standard input, one line and
nothing after it, with a prompt naming the range when it is a terminal; it is never taken from
the command line, where other users can read it. A folder that cannot be read, an election not
open yet or a closed box is refused before the choice is asked for. The ballot line goes to
standard output, or to the new file FILE with --out; its ballot code, which the voter keeps to
find the ballot in the box, goes to standard error. For kiosks, tests and demos: real voters
use a booth.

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

// Whether standard input, a terminal, has more waiting: a second line pasted after the first.
bool input_waiting() {
  pollfd waiting{STDIN_FILENO, POLLIN, 0};
  return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
}

// Standard input as a choice of 1 to `options`: one line, from a terminal as it is typed,
// otherwise the whole input. The characters are as secret as the choice: they are read into a
// buffer of a fixed size, looked at only through masks, and never shown. On a terminal, whether
// a read brought the end of the line is all that steers the reading, and that much the reads
// themselves tell. Whether the input is a choice, and whether a line follows the first, the
// refusal says.
ct::TypedChoice read_choice(std::int32_t& choice, std::int32_t options, bool on_terminal) {
  std::array<unsigned char, 32> line{};
  field::WipedOnExit<std::array<unsigned char, 32>> wiped(line);
  std::size_t size = 0;
  while (size < line.size()) {
    const long got = read_some(STDIN_FILENO, line.data() + size, line.size() - size);
    if (got <= 0) break;
    std::uint32_t line_ended = 0;
    for (std::size_t i = size; i < size + static_cast<std::size_t>(got); ++i)
      line_ended |= ct::in_range(line[i], '\n', '\n');
    ct::declassify(&line_ended, sizeof line_ended);
    size += static_cast<std::size_t>(got);
    if (on_terminal && line_ended != 0) break;
  }
  bool more = false;  // bytes past the buffer, or waiting after the typed line
  if (on_terminal) {
    more = input_waiting();
  } else if (size == line.size()) {
    unsigned char past = 0;
    const long got = read_some(STDIN_FILENO, &past, 1);
    field::wipe(&past, sizeof past);
    more = got > 0;
  }
  return ct::read_typed_choice(line.data(), size, more, options, choice);
}

// The option count of the election in `folder`, or the refusal of a vote there.
int options_of(const std::string& folder, std::int32_t& options) {
  char* unused = nullptr;
  ectally_error error{};
  const ectally_status status = step_call("election_vote", &unused, &error, [&](Text&) {
    options = steps::vote_options(cli::kPerson, folder);
  });
  ectally_free(unused);
  return cli::outcome(status, error);
}

int write_ballot(const std::string& out, const char* line) {
  std::string text = std::string(line) + "\n";
  if (out.empty()) return cli::print(text) ? cli::kStepDone : cli::kOutputFailed;
  FileDescriptor file(::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!file.is_open()) return cli::refused(out + ": " + std::strerror(errno));
  const bool written = write_all(file.get(), text.data(), text.size()) && ::fsync(file.get()) == 0;
  const int failed = written ? 0 : errno;
  const int closed = file.close();
  if (closed != 0 || !written)
    return cli::refused(out + ": " + std::strerror(closed != 0 ? closed : failed));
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
  const std::string& folder = words->positional[0];
  // A closed box or a wrong folder is said before the voter types anything.
  std::int32_t options = 0;
  if (const int refused = options_of(folder, options); refused != cli::kStepDone) return refused;
  std::int32_t choice = 0;
  ct::TypedChoice typed = ct::TypedChoice::kNoChoice;
  if (::isatty(STDIN_FILENO) == 1) {
    // Echo goes off before the prompt, so that no key typed at the prompt is shown.
    QuietTerminal quiet;
    std::fprintf(
        stderr, "your choice, one of the options 1 to %d (not shown): ", static_cast<int>(options));
    std::fflush(stderr);
    typed = read_choice(choice, options, true);
    std::fputs("\n", stderr);
  } else {
    typed = read_choice(choice, options, false);
  }
  if (typed != ct::TypedChoice::kChoice)
    return cli::refused(ct::typed_choice_refusal(typed, "standard input", options));
  char* line = nullptr;
  char* code = nullptr;
  ectally_error error{};
  const ectally_status status =
      calls::election_vote(cli::kPerson, folder.c_str(), choice, &line, &code, &error);
  field::wipe(&choice, sizeof choice);
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  const int written = write_ballot(out_file, line);
  if (written == cli::kStepDone) std::fprintf(stderr, "ballot code: %s\n", code);
  ectally_free(line);
  ectally_free(code);
  return written;
}

}  // namespace ectally
