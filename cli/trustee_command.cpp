/*
 * Runs one step of a trustee from the command line and reports it as a line of text and an exit
 * status. trustee_command checks the words from the general to the particular: the step's name,
 * the number of arguments, the options, then the trustee number, so that each message can build on
 * what is already known to be right. Only after that does it call the library, directly for keygen
 * and decrypt, through dealing_step for the five rounds of the dealing. The library gets the path
 * of the secret file; the secret itself is not handled here.
 */
#include "cli/trustee_command.h"

#include <iterator>
#include <string>

#include "api/step_calls.h"
#include "base/printable.h"
#include "cli/step_words.h"
#include "ectally_election.h"
#include "ectally_threshold.h"

namespace ectally {
namespace {

// The names here serve the help only. A step is recognised by the comparisons in trustee_command
// and dispatched there or in dealing_step, so a new step has to be added in those places as well
// as in this table.
constexpr cli::StepHelp kSteps[] = {
    {"keygen", "ectally trustee keygen FOLDER K --secret FILE",
     "the trustee's proved key share: trustee-K.public and trustee-K.key-proof go into the\n"
     "record, the secret line into the new file FILE (mode 0600, never over an existing\n"
     "file, outside the record)"},
    {"decrypt", "ectally trustee decrypt FOLDER K --secret FILE",
     "the trustee's partial decryption of the aggregate and its proof, with the secret line\n"
     "in FILE (read only when no one else may read it); refused when it is not trustee K's\n"
     "In an election of any T trustees, trustee K must be qualified; its secret file then\n"
     "keeps its secret line and its share of the joint secret only"},
    {"commit", "ectally trustee commit FOLDER K --secret FILE",
     "in an election of any T of N trustees: the trustee's proved key share and polynomial\n"
     "go into the new file FILE (mode 0600, outside the record), and only their hash,\n"
     "trustee-K.commitment-hash, into the record"},
    {"reveal", "ectally trustee reveal FOLDER K --secret FILE",
     "once every trustee has committed: the public line, key proof, commitments and their\n"
     "proofs of the commit in FILE, which must match the trustee's hash"},
    {"shares", "ectally trustee shares FOLDER K --secret FILE",
     "once every trustee has revealed: the share of each other trustee L, sealed to L's\n"
     "key, in trustee-K.share-for-L; none to a trustee whose own files do not hold"},
    {"check-shares", "ectally trustee check-shares FOLDER K --secret FILE [--complain-missing]",
     "once every trustee has sent its shares: the shares sent to trustee K opened and\n"
     "checked against their dealers' commitments; the good ones are kept in FILE, and\n"
     "trustee-K.complaint-D (missing or invalid) is written against each dealer D of another,\n"
     "invalid too when D's own files do not hold as 'election open' judges them.\n"
     "Refused while a dealer's trustee-D.share-for-K is not there, since a complaint of a\n"
     "missing share is answered by the share in clear; --complain-missing, once the share\n"
     "round is over and a dealer will not send its share, complains of it as missing"},
    {"answer", "ectally trustee answer FOLDER K --secret FILE",
     "the share of each trustee L that complained of trustee K, published in\n"
     "trustee-K.reveal-L; a complaint left unanswered disqualifies K at 'election open'"}};

// std::size takes the count from the array, so a step added to the table appears in the help
// without a number to change here.
constexpr cli::StepsHelp kHelp{
    "usage: ectally trustee STEP FOLDER K --secret FILE\n\n"
    "A trustee's steps, for trustee number K (from 1) of the election in FOLDER:\n\n",
    kSteps, std::size(kSteps),
    "Exit status: 0 done, 1 wrong command line, 2 the step was refused (one line says why).\n"
    "See ectally(1).\n"};

// A step of the dealing of an election of any T trustees.
int dealing_step(const std::string& step, const std::string& folder, std::int32_t trustee,
                 const std::string& secret, bool complain_missing) {
  ectally_error error{};
  // It stays null for commit and reveal, whose calls take no summary; the other three calls get
  // its address and may set it.
  char* summary = nullptr;
  ectally_status status = ECTALLY_OK;
  // This beginning is used by commit and reveal alone. The other steps replace the whole string
  // with their summary.
  std::string done = "trustee " + std::to_string(trustee) + ": ";
  if (step == "commit") {
    status = calls::threshold_commit(cli::kPerson, folder.c_str(), trustee, secret.c_str(), &error);
    // The path is escaped here because cli::print writes its text as it is, unlike wrong and
    // refused, which escape their whole message.
    done += "key share and polynomial made and kept in " + printable_input(secret) +
            ", their hash committed; keep the file safe";
  } else if (step == "reveal") {
    status = calls::threshold_reveal(cli::kPerson, folder.c_str(), trustee, secret.c_str(), &error);
    done += "public line, key proof and commitments revealed";
  } else {
    // The last branch takes every name not tested before it as answer. That holds because
    // trustee_command lets no unknown step through.
    status =
        step == "shares" ? calls::threshold_shares(cli::kPerson, folder.c_str(), trustee,
                                                   secret.c_str(), &summary, &error)
        : step == "check-shares"
            ? calls::threshold_check_shares(cli::kPerson, folder.c_str(), trustee, secret.c_str(),
                                            complain_missing ? 1 : 0, &summary, &error)
            : calls::threshold_answer(cli::kPerson, folder.c_str(), trustee, secret.c_str(),
                                      &summary, &error);
    // The text is copied into done before ectally_free releases it. A null summary becomes an
    // empty string, since a std::string must not be built from a null pointer.
    done = summary == nullptr ? "" : summary;
    ectally_free(summary);
  }
  // The status is looked at only now so that the summary has been freed on the failing path too.
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  return cli::print(done + "\n") ? cli::kStepDone : cli::kOutputFailed;
}

}  // namespace

int trustee_command(int argc, char** argv) {
  // Reading starts at index 2, after the program's name and the word "trustee".
  const auto words = cli::read_words(argc, argv, 2, {"--secret"}, {"--complain-missing"});
  if (!words) return cli::kWrongWords;
  // Help is answered before any other check, so "ectally trustee keygen --help" works without a
  // folder, a number or a secret file.
  if (words->help) return kHelp.print(*words);
  if (words->positional.empty())
    return cli::wrong(
        "trustee: which step? keygen or decrypt (or commit, reveal, shares, check-shares, "
        "answer)");
  const std::string& step = words->positional[0];
  // Unknown names must stop here, before dealing_step, which would run them as answer.
  if (step != "keygen" && step != "decrypt" && step != "commit" && step != "reveal" &&
      step != "shares" && step != "check-shares" && step != "answer")
    return cli::wrong("trustee " + step +
                      ": no such step (keygen, decrypt, commit, reveal, shares, check-shares, "
                      "answer)");
  const std::string usage = "ectally trustee " + step + " FOLDER K --secret FILE" +
                            (step == "check-shares" ? " [--complain-missing]" : "");
  // The three words are the step, the folder and K. The indexes 1 and 2 used below rely on this
  // check.
  if (!cli::expect_positional(*words, 3, usage.c_str())) return cli::kWrongWords;
  const bool complain_missing = words->has_flag("--complain-missing");
  // The flag is accepted by read_words for every step, so the steps that have no use for it turn
  // it away here instead of ignoring it.
  if (complain_missing && step != "check-shares")
    return cli::wrong("trustee " + step +
                      ": --complain-missing belongs to check-shares only: " + usage);
  const auto secret = words->options.find("--secret");
  if (secret == words->options.end())
    return cli::wrong("trustee " + step + ": --secret FILE is missing: " + usage);
  const std::string& folder = words->positional[1];
  const std::string& number = words->positional[2];
  // This catches the two arguments swapped: in "keygen 2 record" the number "record" has a
  // character that is no digit while the folder "2" has none. A folder named "2024" followed by
  // the number "3" passes, because the number is then all digits.
  if (number.find_first_not_of("0123456789") != std::string::npos &&
      folder.find_first_not_of("0123456789") == std::string::npos)
    return cli::wrong("trustee " + step + ": \"" + folder +
                      "\" stands where the folder belongs "
                      "and \"" +
                      number + "\" where the trustee number does: " + usage);
  // K runs from 1 to 1000, so "0", "1001" and "03" are all refused, with the message already
  // written by whole_number.
  const auto trustee = cli::whole_number(number, "trustee number K", 1000);
  if (!trustee) return cli::kWrongWords;
  if (step != "keygen" && step != "decrypt")
    return dealing_step(step, folder, *trustee, secret->second, complain_missing);
  ectally_error error{};
  const ectally_status status =
      step == "keygen" ? calls::election_keygen(cli::kPerson, folder.c_str(), *trustee,
                                                secret->second.c_str(), &error)
                       : calls::election_decrypt(cli::kPerson, folder.c_str(), *trustee,
                                                 secret->second.c_str(), &error);
  if (status != ECTALLY_OK) return cli::outcome(status, error);
  // The number is quoted as typed without escaping, since whole_number has let only digits
  // through; the file name can hold anything and is escaped.
  const std::string done = step == "keygen"
                               ? "trustee " + number + ": key share made; the secret line is in " +
                                     printable_input(secret->second) + ", keep it safe\n"
                               : "trustee " + number + ": partial decryption made\n";
  return cli::print(done) ? cli::kStepDone : cli::kOutputFailed;
}

}  // namespace ectally
