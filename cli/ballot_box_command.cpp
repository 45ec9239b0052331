#include "cli/ballot_box_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "api/step_call.h"
#include "api/step_calls.h"
#include "base/posix_io.h"
#include "cli/step_words.h"
#include "ectally_election.h"
#include "steps/election_steps.h"

namespace ectally {
namespace {

constexpr cli::StepHelp kSteps[] = {
    {"add", "ectally ballot-box add FOLDER [--progress] [FILE...|-]",
     "the board's intake: each line of each FILE (standard input without FILE, or for \"-\")\n"
     "is a ballot with its proof, as 'ectally vote' writes it; each is checked (its proof,\n"
     "not in the box already, not audited, its form) and appended when it holds, or refused\n"
     "with its reason, naming the file and the line. Prints each accepted ballot's code; a\n"
     "line that is in the box already, byte for byte, has its code printed again. The\n"
     "ballots of one add, of all its FILEs, go in all together with one flush of the box or,\n"
     "when the disk fails, none of them; the proofs are checked in batches on every\n"
     "processor. Ends with a line on standard error counting the lines taken, already there\n"
     "and refused when there were several. --progress counts the lines checked on a line of\n"
     "standard error, written over itself, when it is a terminal. Many intakes may run at\n"
     "once, one after the other in the box."},
    {"find", "ectally ballot-box find FOLDER CODE",
     "where the ballot of the ballot code CODE is in the box"}};

constexpr cli::StepsHelp kHelp{
    "usage: ectally ballot-box STEP FOLDER ...\n\n"
    "The ballot box of the election in FOLDER (its 'ballots' file):\n\n",
    kSteps, std::size(kSteps),
    "Exit status: 0 every line accepted (or the ballot found), 1 wrong command line, 2 a line\n"
    "refused, a file that cannot be read, or no such ballot. See ectally(1).\n"};

// The ballot lines of an add's sources, read one after the other a block at a time: an add
// of any length holds a line, not its files. What keeps a source from being read is kept for
// the report, in its turn.
class SourceLines {
 public:
  explicit SourceLines(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      Source source;
      source.shown = name == "-" ? "standard input" : name;
      if (name != "-") source.owned.reset(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
      source.fd = name == "-" ? STDIN_FILENO : source.owned.get();
      if (source.fd < 0) source.note = name + ": " + std::strerror(errno);
      sources_.push_back(std::move(source));
    }
  }
  SourceLines(const SourceLines&) = delete;
  SourceLines& operator=(const SourceLines&) = delete;

  // The next line, without its line feed, from this source or the next; false after the last.
  bool next(std::string& line) {
    line.clear();
    while (at_ < sources_.size()) {
      Source& source = sources_[at_];
      if (source.fd >= 0 && !source.ended) {
        if (take_line(source, line)) return true;
        continue;
      }
      ++at_;
    }
    return false;
  }

  struct Source {
    std::string shown;
    int fd = -1;
    FileDescriptor owned;  // a file named, not standard input
    bool ended = false;
    bool any = false;       // a byte was read
    std::size_t lines = 0;  // the ballot lines it gave
    std::string note;       // what kept it from being read, for the report
  };
  const std::vector<Source>& sources() const { return sources_; }

 private:
  bool fill(Source& source) {
    while (true) {
      const long got = read_some(source.fd, buffer_, sizeof buffer_);
      if (got < 0) source.note = source.shown + ": " + std::strerror(errno);
      if (got <= 0) {
        source.ended = true;
        if (got == 0 && !source.any)
          source.note =
              source.shown + ": an empty file, with no ballot in it (left by a step that failed?)";
        return false;
      }
      source.any = true;
      start_ = 0;
      end_ = static_cast<std::size_t>(got);
      return true;
    }
  }
  bool take_line(Source& source, std::string& line) {
    bool started = false;
    while (true) {
      if (start_ == end_ && !fill(source)) {
        // A last line without its line feed is a line too.
        if (started) ++source.lines;
        return started;
      }
      started = true;
      const char* from = buffer_ + start_;
      const auto* feed = static_cast<const char*>(std::memchr(from, '\n', end_ - start_));
      const std::size_t piece = feed ? static_cast<std::size_t>(feed - from) : end_ - start_;
      line.append(from, piece);
      start_ += piece + (feed ? 1 : 0);
      if (feed) {
        ++source.lines;
        return true;
      }
    }
  }

  std::vector<Source> sources_;
  std::size_t at_ = 0;
  char buffer_[65536];
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// A line on standard error, written over itself, counting the lines checked: only for a
// person at a terminal who asked for it. It shows counts, never a ballot.
class Progress {
 public:
  explicit Progress(bool wanted) : shown_(wanted && ::isatty(STDERR_FILENO) == 1) {}
  bool shown() const { return shown_; }
  void lines(std::size_t count) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\rectally: %zu ballot lines read and checked (%.0f a second)", count,
                 seconds > 0 ? static_cast<double>(count) / seconds : 0.0);
    std::fflush(stderr);
    written_ = true;
  }
  // Ends the line, so that what follows starts on a line of its own.
  void done() {
    if (written_) std::fprintf(stderr, "\r\033[K");
    written_ = false;
  }

 private:
  bool shown_;
  bool written_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

// One add of the lines of every source, as one commit. A ballot already in the box, this very
// line, has its code printed as when it was taken: an intake run again after a failure or an
// interruption tells each voter their code and ends well. The intakes are printed as they come
// back, each refusal named by its source and line, after what kept an earlier source unread.
int add_sources(const std::string& folder, const std::vector<std::string>& names, bool progress) {
  SourceLines reader(names);
  Progress shown(progress);
  std::string first;
  bool primed = reader.next(first);
  const bool any = primed;
  std::size_t taken = 0, already = 0, refused = 0;
  bool all = true;
  int status = cli::kStepDone;
  std::string codes;
  const auto print_codes = [&] {
    if (!codes.empty() && status == cli::kStepDone && !cli::print(codes))
      status = cli::kOutputFailed;
    codes.clear();
  };
  // Where the next intake's line is: its source, and its line there.
  std::size_t source = 0, line = 0;
  const auto& sources = reader.sources();
  const auto note_until = [&](std::size_t end) {
    for (; source < end; ++source, line = 0) {
      if (sources[source].note.empty()) continue;
      cli::refused(sources[source].note);
      all = false;
    }
  };
  ectally_error error{};
  ectally_status call = ECTALLY_OK;
  if (any) {
    call = quiet_step_call("election_add", &error, [&] {
      steps::add_ballot_stream(
          cli::kPerson, folder,
          [&](std::string& next) {
            if (primed) {
              primed = false;
              next = std::move(first);
              return true;
            }
            return reader.next(next);
          },
          [&](const steps::Intake& intake) {
            if (shown.shown()) shown.done();
            std::size_t past = source;
            while (past < sources.size() && line >= sources[past].lines) ++past, line = 0;
            note_until(past);
            ++line;
            if (intake.accepted || intake.already) {
              codes += intake.code + "\n";
              ++(intake.accepted ? taken : already);
              if (codes.size() >= 65536) print_codes();
              return;
            }
            ++refused;
            all = false;
            cli::refused(sources[source].shown + " line " + std::to_string(line) + ": " +
                         intake.reason);
          },
          [&](std::size_t lines) {
            if (shown.shown()) shown.lines(lines);
          },
          0);
    });
  }
  shown.done();
  print_codes();
  // A failed add took none of its lines: the ones it did not come to are counted too.
  if (call != ECTALLY_OK)
    for (std::string rest; reader.next(rest);) {
    }
  std::size_t lines = 0;
  for (const auto& each : sources) lines += each.lines;
  if (call != ECTALLY_OK) {
    // Nothing of this add was taken (a full disk cuts the box back).
    note_until(sources.size());
    cli::outcome(call, error);
    taken = already = 0;
    refused = lines;
    all = false;
  }
  note_until(sources.size());
  if (lines > 1)
    std::fprintf(stderr,
                 "ectally: %zu ballot lines: %zu taken, %zu in the box already, %zu refused\n",
                 lines, taken, already, refused);
  if (!all && status == cli::kStepDone) status = cli::kStepRefused;
  return status;
}
}  // namespace

int ballot_box_command(int argc, char** argv) {
  const auto words = cli::read_words(argc, argv, 2, {}, {"--progress"});
  if (!words) return cli::kWrongWords;
  if (words->help) return kHelp.print(*words);
  if (words->positional.empty()) return cli::wrong("ballot-box: which step? add or find");
  const std::string& step = words->positional[0];
  if (step == "find") {
    if (!cli::expect_positional(*words, 3, "ectally ballot-box find FOLDER CODE"))
      return cli::kWrongWords;
    char* where = nullptr;
    ectally_error error{};
    const ectally_status status = calls::election_find(
        cli::kPerson, words->positional[1].c_str(), words->positional[2].c_str(), &where, &error);
    if (status != ECTALLY_OK) return cli::outcome(status, error);
    const std::string text = std::string(where) + "\n";
    ectally_free(where);
    return cli::print(text) ? cli::kStepDone : cli::kOutputFailed;
  }
  if (step != "add") return cli::wrong("ballot-box " + step + ": no such step (add, find)");
  if (words->positional.size() < 2)
    return cli::wrong(
        "ballot-box add: the folder is missing: ectally ballot-box add FOLDER "
        "[FILE...|-]");
  const std::string& folder = words->positional[1];
  std::vector<std::string> sources(words->positional.begin() + 2, words->positional.end());
  if (sources.empty()) sources.push_back("-");
  return add_sources(folder, sources, words->has_flag("--progress"));
}

}  // namespace ectally
