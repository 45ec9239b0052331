/*
 * Checks, makes and hashes election manifests from the command line. manifest_command picks the
 * step; check and hash read their files through file_bytes and leave the judging to the library,
 * while make fills a record::Manifest from the options and prints what canonical_manifest makes of
 * it. Results go to standard output, and the exit status tells an unreadable file or wrong words
 * from a manifest that was read and found invalid.
 */
#include "cli/manifest_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>

#include "base/posix_io.h"
#include "base/printable.h"
#include "base/verdict.h"
#include "cli/step_words.h"
#include "ectally_manifest.h"
#include "record/manifest.h"
#include "record/record_files.h"

namespace ectally {
namespace {

// Kept apart from status 1, so that a script can tell a manifest that was read and is invalid from
// a file that could not be read.
constexpr int kManifestFails = 4;

constexpr cli::StepHelp kSteps[] = {
    {"check", "ectally manifest check FILE",
     "checks the election manifest in FILE (- for standard input) and says on standard output\n"
     "\"manifest FILE: ok: \" and what it holds (contests, options, trustees, who may vote),\n"
     "or \"manifest FILE: FAIL: \" and its first fault, naming its line"},
    {"make",
     "ectally manifest make --label TEXT --options NAME,... [--select K|MIN-MAX] [--contest NAME]",
     "the manifest of one contest, its canonical text on standard output: the options named,\n"
     "separated by commas, of which a ballot chooses K (1 unless given), or MIN to MAX; the\n"
     "contest named as the label unless --contest names it; one trustee\n"
     "With --trustees N [--threshold T]: N trustees, any T of whom decrypt (T = N unless\n"
     "given)"},
    {"hash", "ectally manifest hash FILE --params PARAMS --nonce HEX",
     "the election's base hash of the manifest in FILE, the parameters in the file PARAMS (a\n"
     "record's params) and the nonce's 32 bytes in 64 lower-case hexadecimal digits, on\n"
     "standard output: for a reader to check its own hash against ectally's"}};

constexpr cli::StepsHelp kHelp{
    "usage: ectally manifest STEP ...\n\n"
    "The election manifest: its label, its contests with their options and rules, its\n"
    "trustees, and the hash of its voters' credential list, as one canonical text:\n\n",
    kSteps, std::size(kSteps),
    "Exit status: 0 done (check: the manifest is valid), 1 wrong command line or a FILE that\n"
    "cannot be read, 3 the result could not be written, 4 check: the manifest is not valid\n"
    "(hash: the manifest, the parameters or the nonce).\n"
    "See ectally(1).\n"};

// The bytes of FILE ("-": standard input), at most one more than a manifest may hold; nothing
// after saying on standard error why it cannot be read.
std::optional<std::string> file_bytes(const std::string& name) {
  const bool standard_input = name == "-";
  // Holds -1 for standard input, so that this object owns only a descriptor opened here.
  FileDescriptor file(standard_input ? -1 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  const int fd = standard_input ? STDIN_FILENO : file.get();
  int error = fd < 0 ? errno : 0;
  struct stat status;
  // Opening a directory for reading succeeds, so it is caught here and reported as EISDIR. For
  // standard input status stays unset and is not read.
  if (error == 0 && !standard_input)
    error = fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  std::string text;
  char buffer[64 * 1024];
  // Goes on until the text is longer than a manifest may be, so that one too long arrives as too
  // long and is not cut to a length that might pass. The last read can carry it past the limit by
  // up to a whole buffer; an endless input still ends.
  while (error == 0 && text.size() <= record::kManifestMostBytes) {
    const long got = read_some(fd, buffer, sizeof buffer);
    if (got < 0) error = errno;
    // Zero is the end of the input: an empty file gives an empty text, which is judged like any
    // other, and not nullopt.
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (error != 0) {
    // The message is given here, so callers return kWrongWords without adding one.
    cli::refused("cannot read '" + name + "': " + std::strerror(error));
    return std::nullopt;
  }
  return text;
}

int check_step(const cli::Words& words) {
  if (!words.options.empty()) return cli::wrong("manifest check: takes no option");
  if (!cli::expect_positional(words, 2, "ectally manifest check FILE")) return cli::kWrongWords;
  const std::string& name = words.positional[1];
  const std::optional<std::string> text = file_bytes(name);
  if (!text) return cli::kWrongWords;
  char* summary = nullptr;
  ectally_error error{};
  const ectally_status status =
      ectally_manifest_check(text->data(), text->size(), &summary, &error);
  // Copied and freed before the status is looked at, so that none of the returns below, nor the
  // throw, has to free it.
  const std::string said = summary == nullptr ? "" : summary;
  ectally_free(summary);
  // Memory that ran out is the command line's "Out of space" stop, as for every command.
  if (status == ECTALLY_E_OUT_OF_MEMORY) throw std::bad_alloc();
  // ECTALLY_E_INVALID is an answer, not a failure of the step: it goes on to the FAIL line on
  // standard output. Other failures leave here without a verdict line.
  if (status != ECTALLY_OK && status != ECTALLY_E_INVALID) return cli::outcome(status, error);
  const bool valid = status == ECTALLY_OK;
  const std::string line =
      "manifest " + name + (valid ? ": ok: " + said : ": FAIL: " + std::string(error.message));
  // The name comes from the user, so the whole line passes through printable_input; the line feed
  // is added afterwards to remain the line's end. If the write fails, status 3 replaces the
  // verdict's.
  if (!cli::print(printable_input(line) + "\n")) return cli::kOutputFailed;
  return valid ? cli::kStepDone : kManifestFails;
}

// --select K or MIN-MAX, each a decimal without leading zeros (MIN may be 0).
std::optional<std::pair<std::uint32_t, std::uint32_t>> selection(const std::string& text) {
  const auto number = [](const std::string& digits) -> std::optional<std::uint32_t> {
    const std::optional<std::uint64_t> value = cli::plain_decimal(digits, 9);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
  };
  const std::size_t dash = text.find('-');
  // Without a dash, substr takes the whole text and both ends are equal: "2" gives 2 and 2, "1-3"
  // gives 1 and 3. The order is not checked here, so "3-1" comes back as 3 and 1 and is left to
  // canonical_manifest.
  const auto least = number(text.substr(0, dash));
  const auto most = dash == std::string::npos ? least : number(text.substr(dash + 1));
  if (!least || !most) return std::nullopt;
  return std::make_pair(*least, *most);
}

// Prints the base hash of a manifest file. Both options must be present before any file is read,
// since at() below throws on an absent one. The manifest goes to the library with its length, just
// as read.
int hash_step(const cli::Words& words) {
  if (!cli::expect_positional(words, 2, "ectally manifest hash FILE --params PARAMS --nonce HEX"))
    return cli::kWrongWords;
  for (const auto& option : words.options)
    if (option.first != "--params" && option.first != "--nonce")
      return cli::wrong("manifest hash: takes no " + option.first);
  if (words.options.count("--params") == 0)
    return cli::wrong("manifest hash: --params PARAMS is missing");
  if (words.options.count("--nonce") == 0)
    return cli::wrong("manifest hash: --nonce HEX is missing");
  const std::optional<std::string> manifest = file_bytes(words.positional[1]);
  if (!manifest) return cli::kWrongWords;
  std::optional<std::string> params = file_bytes(words.options.at("--params"));
  if (!params) return cli::kWrongWords;
  // Drops the line feed that ends a record's params file, so that the library gets the parameters'
  // text alone; the manifest keeps its own.
  if (!params->empty() && params->back() == '\n') params->pop_back();
  char* hash = nullptr;
  ectally_error error{};
  const ectally_status status =
      ectally_base_hash(params->c_str(), manifest->data(), manifest->size(),
                        words.options.at("--nonce").c_str(), &hash, &error);
  const std::string said = hash == nullptr ? "" : hash;
  ectally_free(hash);
  // Covers the parameters and the nonce as well as the manifest: the message says which, the
  // status does not.
  if (status == ECTALLY_E_INVALID) {
    cli::refused(error.message);
    return kManifestFails;
  }
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  return cli::print(said + "\n") ? cli::kStepDone : cli::kOutputFailed;
}

int make_step(const cli::Words& words) {
  // One positional word, the step itself: make reads no file, so a FILE after it is refused.
  if (!cli::expect_positional(words, 1, "ectally manifest make --label TEXT --options NAME,..."))
    return cli::kWrongWords;
  const auto given = [&](const char* option) { return words.options.count(option) != 0; };
  if (!given("--label")) return cli::wrong("manifest make: --label TEXT is missing");
  if (!given("--options")) return cli::wrong("manifest make: --options NAME,... is missing");
  if (given("--params") || given("--nonce"))
    return cli::wrong("manifest make: --params and --nonce go with manifest hash");
  if (given("--threshold") && !given("--trustees"))
    return cli::wrong("manifest make: --threshold T goes with --trustees N");

  // --trustees and --threshold: a whole number up to the most trustees, or `otherwise`.
  const auto trustee_count = [&](const char* option,
                                 std::uint32_t otherwise) -> std::optional<std::uint32_t> {
    // Returning the default here keeps nullopt for one meaning, a number that was given and
    // rejected.
    if (!given(option)) return otherwise;
    const auto count = cli::whole_number(words.options.at(option), option,
                                         static_cast<std::int32_t>(record::kManifestMostTrustees));
    if (!count) return std::nullopt;
    return static_cast<std::uint32_t>(*count);
  };
  record::Manifest manifest;
  manifest.label = words.options.at("--label");
  const auto trustees = trustee_count("--trustees", 1);
  if (!trustees) return cli::kWrongWords;
  // Read second because the trustee count is its default: --trustees 5 alone gives 5 of 5, and
  // neither option gives 1 of 1. A threshold above the trustees is not caught here but goes into
  // the manifest for canonical_manifest to judge.
  const auto threshold = trustee_count("--threshold", *trustees);
  if (!threshold) return cli::kWrongWords;
  manifest.trustees = *trustees;
  manifest.threshold = *threshold;
  record::ManifestContest contest;
  contest.name = given("--contest") ? words.options.at("--contest") : manifest.label;
  // The default takes the same path as a given value, so it becomes a least and a most of 1.
  const std::string select = given("--select") ? words.options.at("--select") : "1";
  const auto chosen = selection(select);
  if (!chosen)
    return cli::wrong("manifest make: --select \"" + select +
                      "\": not K or MIN-MAX, in decimals without leading zeros");
  contest.least = chosen->first;
  contest.most = chosen->second;
  const std::string& options = words.options.at("--options");
  // Each pass takes the piece up to the next comma. For "yes,no" the first comma is at 3, giving
  // "yes", and start moves to 4; then find returns npos and substr clamps the huge length to the
  // end, giving "no". Empty pieces are kept: "a,,b" gives three names and "a," gives two, the last
  // of them empty.
  for (std::size_t start = 0;;) {
    const std::size_t comma = options.find(',', start);
    contest.options.push_back(options.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // Moves the contest away, so its fields must all be set before this line.
  manifest.contests.push_back(std::move(contest));
  std::string text;
  try {
    text = record::canonical_manifest(manifest);
  } catch (const Refusal& refusal) {
    // canonical_manifest reports a manifest it will not write by throwing Refusal. Here its
    // content came from the options, so it ends as a wrong command line with status 1, not as the
    // status 4 of check.
    return cli::wrong("manifest make: " + refusal.verdict.message);
  }
  return cli::print(text) ? cli::kStepDone : cli::kOutputFailed;
}

}  // namespace

int manifest_command(int argc, char** argv) {
  const auto words = cli::read_words(argc, argv, 2,
                                     {"--label", "--options", "--select", "--contest", "--trustees",
                                      "--threshold", "--params", "--nonce"});
  if (!words) return cli::kWrongWords;
  if (words->help || words->positional.empty()) {
    // Asking for help needs no step; a command line with neither is an error.
    if (!words->help) return cli::wrong("manifest: which step? check, make or hash");
    return kHelp.print(*words);
  }
  const std::string& step = words->positional[0];
  if (step == "check") return check_step(*words);
  if (step == "make") return make_step(*words);
  if (step == "hash") return hash_step(*words);
  return cli::wrong("manifest " + step + ": no such step (check, make, hash)");
}

}  // namespace ectally
