/*
 * Reads the words after "credentials", runs the one step "make" and turns the library's status
 * into an exit status. make_step checks every word before it opens the parameters file, then lets
 * ectally_credentials_write fill the folder and hand back the public list. That list alone goes to
 * standard output, and only once it is written does the summary with its hash go to standard
 * error.
 */
#include "cli/credentials_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>

#include "cli/step_words.h"
#include "ectally_credential.h"
#include "proof/credential.h"
#include "proof/digest.h"
#include "record/record_files.h"

namespace ectally {
namespace {

constexpr cli::StepHelp kSteps[] = {
    {"make", "ectally credentials make N --params FILE --base-hash HEX --out FOLDER",
     "N fresh voter credentials for the election of the parameters in FILE (the record's\n"
     "params) whose keys are bound to HEX (64 lower-case hex digits): each code in a file of\n"
     "its own, FOLDER/credential-K with mode 0600, for one voter each; FOLDER exists and is\n"
     "never the record's. The public credentials, sorted, go to standard output (the record's\n"
     "credentials file); standard error says where the codes went and the list's SHA-256\n"
     "(the manifest's credentials line). Nothing maps a code to its public credential"}};

constexpr cli::StepsHelp kHelp{
    "usage: ectally credentials STEP ...\n\n"
    "The credential authority's steps: voter credentials, of which the record lists only the\n"
    "public ones:\n\n",
    kSteps, std::size(kSteps),
    "Exit status: 0 done, 1 wrong command line or a FILE that cannot be read, 2 refused (the\n"
    "parameters or the hash not as written, FOLDER or a code file that cannot be made), 3 the\n"
    "list could not be written. See ectally(1).\n"};

// The parameters' text in FILE, without the line feed that ends the record's file.
std::optional<std::string> params_of(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  std::string text;
  char buffer[4096];
  // The size is tested before each read, so an endless input ends the loop: with full reads, a
  // 10000-byte file stops at 8192 bytes, while one of 4096 bytes or fewer is read to its end.
  while (error == 0 && text.size() <= sizeof buffer) {
    const long got = record::read_some(fd, buffer, sizeof buffer);
    // Saved at once, because the close below may change errno.
    if (got < 0) error = errno;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  if (fd >= 0) ::close(fd);
  if (error != 0) {
    cli::wrong("cannot read '" + name + "': " + std::strerror(error));
    return std::nullopt;
  }
  // Takes off one line feed at most, and an empty file gives an empty text, not the nullopt that
  // means a failed read.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

int make_step(const cli::Words& words) {
  const char* usage = "ectally credentials make N --params FILE --base-hash HEX --out FOLDER";
  if (!cli::expect_positional(words, 2, usage)) return cli::kWrongWords;
  // The at() calls further down throw on an absent key, so all three options must be found here
  // first.
  for (const char* option : {"--params", "--base-hash", "--out"})
    if (words.options.count(option) == 0)
      return cli::wrong(std::string("credentials make: ") + option + " is missing");
  const auto voters = cli::whole_number(words.positional[1], "N",
                                        static_cast<std::int32_t>(proof::kMostCredentials));
  if (!voters) return cli::kWrongWords;
  const std::optional<std::string> params = params_of(words.options.at("--params"));
  if (!params) return cli::kWrongWords;
  const std::string& folder = words.options.at("--out");
  char* list = nullptr;
  ectally_error error{};
  const ectally_status status =
      ectally_credentials_write(params->c_str(), words.options.at("--base-hash").c_str(),
                                static_cast<std::size_t>(*voters), folder.c_str(), &list, &error);
  // Thrown rather than returned, so that it reaches the at_boundary call that main puts around
  // each step command.
  if (status == ECTALLY_E_OUT_OF_MEMORY) throw std::bad_alloc();
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  const std::string text = list;
  ectally_free(list);
  // The library call has succeeded by now, so this status speaks of the list only; the summary is
  // then left unsaid.
  if (!cli::print(text)) return cli::kOutputFailed;
  // The hash covers exactly the bytes just printed, so it matches a file into which standard
  // output was saved.
  const std::string said = "credentials: " + std::to_string(*voters) + " codes in " + folder +
                           "/credential-*, one a file, mode 0600; the list's SHA-256: " +
                           proof::sha256_hex(text, "credentials") + "\n";
  std::fputs(said.c_str(), stderr);
  return cli::kStepDone;
}

}  // namespace

int credentials_command(int argc, char** argv) {
  const auto words = cli::read_words(argc, argv, 2, {"--params", "--base-hash", "--out"});
  if (!words) return cli::kWrongWords;
  if (words->help || words->positional.empty()) {
    if (!words->help) return cli::wrong("credentials: which step? make");
    return kHelp.print(*words);
  }
  const std::string& step = words->positional[0];
  if (step == "make") return make_step(*words);
  return cli::wrong("credentials " + step + ": no such step (make)");
}

}  // namespace ectally
