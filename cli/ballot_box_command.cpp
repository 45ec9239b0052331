#include "cli/ballot_box_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "cli/step_words.h"
#include "ectally_election.h"

namespace ectally {
namespace {

constexpr cli::StepHelp kSteps[] = {
    {"add", "ectally ballot-box add FOLDER [FILE...|-]",
     "the board's intake: each line of each FILE (standard input without FILE, or for \"-\")\n"
     "is a ballot with its proof, as 'ectally vote' writes it; each is checked (its proof,\n"
     "not in the box already, not audited, its form) and appended when it holds, or refused\n"
     "with its reason, naming the file and the line. Prints each accepted ballot's code; a\n"
     "line that is in the box already, byte for byte, has its code printed again. The\n"
     "ballots of one FILE go in all together or, when the disk fails, none of them. Ends\n"
     "with a line on standard error counting the lines taken, already there and refused\n"
     "when there were several. Many intakes may run at once."},
    {"find", "ectally ballot-box find FOLDER CODE",
     "where the ballot of the ballot code CODE is in the box"}};

constexpr cli::StepsHelp kHelp{
    "usage: ectally ballot-box STEP FOLDER ...\n\n"
    "The ballot box of the election in FOLDER (its 'ballots' file):\n\n",
    kSteps, std::size(kSteps),
    "Exit status: 0 every line accepted (or the ballot found), 1 wrong command line, 2 a line\n"
    "refused, a file that cannot be read, or no such ballot. See ectally(1).\n"};

// The whole of a file, or of standard input for "-"; false after saying why.
bool read_source(const std::string& name, std::string& text) {
  const bool standard = name == "-";
  const int fd = standard ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    cli::refused(name + ": " + std::strerror(errno));
    return false;
  }
  char buffer[65536];
  bool ok = true;
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      cli::refused(name + ": " + std::strerror(errno));
      ok = false;
      break;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (!standard) ::close(fd);
  return ok;
}

// What became of the ballot lines of an intake.
struct Tally {
  std::size_t taken = 0;
  std::size_t already = 0;
  std::size_t refused = 0;
  std::size_t lines() const { return taken + already + refused; }
};

// Adds the lines of one source; false when any was refused. A ballot already in the box, this
// very line, has its code printed as when it was taken: an intake run again after a failure
// or an interruption tells each voter their code and ends well.
bool add_source(const std::string& folder, const std::string& name, int& status, Tally& tally) {
  const std::string shown = name == "-" ? "standard input" : name;
  std::string text;
  if (!read_source(name, text)) return false;
  if (text.empty()) {
    cli::refused(shown + ": an empty file, with no ballot in it (left by a step that failed?)");
    return false;
  }
  char* report = nullptr;
  ectally_error error{};
  const ectally_status call = ectally_election_add(folder.c_str(), text.c_str(), &report, &error);
  if (report == nullptr) {
    // Nothing of this source was taken (a full disk cuts the box back).
    cli::outcome(call, error);
    tally.refused += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                     (text.back() == '\n' ? 0 : 1);
    return false;
  }
  std::string lines = report;
  ectally_free(report);
  std::size_t line = 0;
  bool all = true;
  std::string codes;
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find('\n', start);
    const std::string entry = lines.substr(start, end - start);
    start = end == std::string::npos ? lines.size() : end + 1;
    ++line;
    if (entry.rfind("accepted ", 0) == 0) {
      codes += entry.substr(9) + "\n";
      ++tally.taken;
    } else if (entry.rfind("already ", 0) == 0) {
      codes += entry.substr(8, entry.find(' ', 8) - 8) + "\n";
      ++tally.already;
    } else {
      all = false;
      ++tally.refused;
      cli::refused(shown + " line " + std::to_string(line) + ": " + entry.substr(8));
    }
  }
  if (!cli::print(codes)) status = cli::kOutputFailed;
  return all;
}

}  // namespace

int ballot_box_command(int argc, char** argv) {
  const auto words = cli::read_words(argc, argv, 2, {});
  if (!words) return cli::kWrongWords;
  if (words->help) return kHelp.print(*words);
  if (words->positional.empty()) return cli::wrong("ballot-box: which step? add or find");
  const std::string& step = words->positional[0];
  if (step == "find") {
    if (!cli::expect_positional(*words, 3, "ectally ballot-box find FOLDER CODE"))
      return cli::kWrongWords;
    char* where = nullptr;
    ectally_error error{};
    const ectally_status status = ectally_election_find(
        words->positional[1].c_str(), words->positional[2].c_str(), &where, &error);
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
  int status = cli::kStepDone;
  bool all = true;
  Tally tally;
  for (const std::string& source : sources) all = add_source(folder, source, status, tally) && all;
  if (tally.lines() > 1)
    std::fprintf(stderr,
                 "ectally: %zu ballot lines: %zu taken, %zu in the box already, %zu refused\n",
                 tally.lines(), tally.taken, tally.already, tally.refused);
  if (!all && status == cli::kStepDone) status = cli::kStepRefused;
  return status;
}

}  // namespace ectally
