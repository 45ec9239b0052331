#include "cli/trustee_command.h"

#include <iterator>
#include <string>

#include "cli/step_words.h"
#include "ectally_election.h"

namespace ectally {
namespace {

constexpr cli::StepHelp kSteps[] = {
    {"keygen", "ectally trustee keygen FOLDER K --secret FILE",
     "the trustee's proved key share: trustee-K.public and trustee-K.key-proof go into the\n"
     "record, the secret line into the new file FILE (mode 0600, never over an existing\n"
     "file, outside the record)"},
    {"decrypt", "ectally trustee decrypt FOLDER K --secret FILE",
     "the trustee's partial decryption of the aggregate and its proof, with the secret line\n"
     "in FILE (read only when no one else may read it); refused when it is not trustee K's"}};

constexpr cli::StepsHelp kHelp{
    "usage: ectally trustee STEP FOLDER K --secret FILE\n\n"
    "A trustee's steps, for trustee number K (from 1) of the election in FOLDER:\n\n",
    kSteps, std::size(kSteps),
    "Exit status: 0 done, 1 wrong command line, 2 the step was refused (one line says why).\n"
    "See ectally(1).\n"};

}  // namespace

int trustee_command(int argc, char** argv) {
  const auto words = cli::read_words(argc, argv, 2, {"--secret"});
  if (!words) return cli::kWrongWords;
  if (words->help) return kHelp.print(*words);
  if (words->positional.empty()) return cli::wrong("trustee: which step? keygen or decrypt");
  const std::string& step = words->positional[0];
  if (step != "keygen" && step != "decrypt")
    return cli::wrong("trustee " + step + ": no such step (keygen, decrypt)");
  const std::string usage = "ectally trustee " + step + " FOLDER K --secret FILE";
  if (!cli::expect_positional(*words, 3, usage.c_str())) return cli::kWrongWords;
  const auto secret = words->options.find("--secret");
  if (secret == words->options.end())
    return cli::wrong("trustee " + step + ": --secret FILE is missing: " + usage);
  const std::string& folder = words->positional[1];
  const std::string& number = words->positional[2];
  if (number.find_first_not_of("0123456789") != std::string::npos &&
      folder.find_first_not_of("0123456789") == std::string::npos)
    return cli::wrong("trustee " + step + ": \"" + folder +
                      "\" stands where the folder belongs "
                      "and \"" +
                      number + "\" where the trustee number does: " + usage);
  const auto trustee = cli::whole_number(number, "trustee number K", 1000);
  if (!trustee) return cli::kWrongWords;
  ectally_error error{};
  const ectally_status status =
      step == "keygen"
          ? ectally_election_keygen(folder.c_str(), *trustee, secret->second.c_str(), &error)
          : ectally_election_decrypt(folder.c_str(), *trustee, secret->second.c_str(), &error);
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  const std::string done = step == "keygen"
                               ? "trustee " + number + ": key share made; the secret line is in " +
                                     secret->second + ", keep it safe\n"
                               : "trustee " + number + ": partial decryption made\n";
  return cli::print(done) ? cli::kStepDone : cli::kOutputFailed;
}

}  // namespace ectally
