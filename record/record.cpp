#include "record/record.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "base/library_error.h"
#include "base/processors.h"
#include "election/cores.h"
#include "election/small_log.h"
#include "group/error_place.h"
#include "group/point_codec.h"
#include "proof/digest.h"
#include "proof/election_id.h"
#include "proof/proofs.h"
#include "proof/proofs_v2.h"
#include "proof/strict_text.h"
#include "record/record_audited.h"
#include "record/record_ballots.h"
#include "record/record_checks.h"
#include "record/record_files.h"
#include "record/record_threshold.h"
#include "record/threshold_dealing.h"

namespace ectally::record {

using proof::Election;
using proof::kKeyProofScalars;
using proof::partial_proof_scalars;
using proof::Scalar;
using proof::sha256;
using proof::Sha256Digest;
using proof::verify_key_proof;
using proof::verify_partial_proof;

namespace {

constexpr std::size_t kMostRecordOptions = 100000;

// The option count as its writer gives it: canonical decimal from 1 to 100000.
std::size_t option_count_in(const std::string& text) {
  const Fault fault{"option-count line 1: \"" + printable(text.substr(0, 24)) +
                    "\" is not an option count from 1 to " + std::to_string(kMostRecordOptions) +
                    " in decimal without leading zeros"};
  if (text.empty() || text.size() > 6 || text[0] == '0') throw fault;
  std::size_t options = 0;
  for (char c : text) {
    if (c < '0' || c > '9') throw fault;
    options = options * 10 + static_cast<std::size_t>(c - '0');
  }
  if (options > kMostRecordOptions) throw fault;
  return options;
}

constexpr char kVersion2[] = "ectally-record-2";

// The record's version from its `version` file: none is version 1, the first record format.
int version_in(const ArtifactText& file) {
  if (file.missing) return 1;
  const std::string& text = line_of(file);
  if (text == kVersion2) return 2;
  throw Fault{"version line 1: \"" + printable(text.substr(0, 24)) +
              "\" is no record version known here (\"" + kVersion2 +
              "\", or no version file for version 1)"};
}

std::string election_id_in(const ArtifactText& file) {
  const std::string& text = line_of(file);
  const std::string problem = proof::election_id_problem(text);
  if (!problem.empty()) throw Fault{"election-id line 1: " + problem};
  return text;
}

std::string trustee_file(std::size_t index, const char* suffix) {
  return "trustee-" + std::to_string(index + 1) + suffix;
}

// What a trustee published, each file read once.
struct Trustee {
  ArtifactText public_file;
  std::vector<Point> line;  // A1 A2 A3, when the public line reads
  std::string partial_problem;
  std::vector<Point> partial;  // when the partial decryption reads
};

// Runs `check` on each trustee and sums up: the number failing and the first failure.
template <class Check>
void each_trustee(std::size_t count, Check&& check) {
  std::optional<Fault> first;
  std::size_t failing = 0;
  for (std::size_t t = 0; t < count; ++t) {
    try {
      check(t);
    } catch (const Fault& fault) {
      ++failing;
      if (!first) first = fault;
    }
  }
  if (first) {
    throw Fault{plural(failing, "trustee fails", "trustees fail") + " of " + std::to_string(count) +
                "; first: " + first->message};
  }
}

// The first pair of a public line: the trustee's A1.
std::string_view a1_text(const std::string& line) {
  const std::size_t space = line.find(' ');
  return std::string_view(line).substr(0, line.find(' ', space + 1));
}

}  // namespace

std::string ballot_code(std::string_view ballot, std::string_view proof) {
  std::string line(ballot);
  line += ' ';
  line += proof;
  const Sha256Digest digest = sha256(line, "ballot_code");
  return proof::lower_hex(digest.data(), digest.size());
}

std::string ballot_code_of_line(std::string_view line) {
  const std::size_t space = line.find(' ');
  return ballot_code(line.substr(0, space),
                     space == std::string_view::npos ? std::string_view() : line.substr(space + 1));
}

bool RecordReport::holds() const {
  return !checks.empty() &&
         std::all_of(checks.begin(), checks.end(), [](const RecordCheck& c) { return c.holds; });
}

std::string RecordReport::first_failure() const {
  for (const RecordCheck& check : checks)
    if (!check.holds) return check.name + ": " + check.detail;
  return "";
}

std::string RecordReport::text() const {
  std::string out;
  std::size_t failing = 0;
  for (const RecordCheck& check : checks) {
    out += (check.holds ? "ok    " : "FAIL  ") + check.name + ": " + check.detail + "\n";
    if (!check.holds) ++failing;
  }
  out += failing == 0 ? "the record verifies: every check holds\n"
                      : "the record does not verify: " + std::to_string(failing) + " of " +
                            std::to_string(checks.size()) + " checks fail\n";
  return out;
}

RecordReport verify_record(const std::string& path, unsigned threads,
                           const BallotProgress& progress) {
  if (threads == 0) threads = available_processors();
  threads = std::min(threads, kMostBallotThreads);
  return verify_record(
      path, [&](int fd, const ElectionTexts& texts, const std::vector<BallotPrint>& watched) {
        return verify_ballot_file(fd, texts, threads, progress, watched);
      });
}

RecordReport verify_record(const std::string& path, const BallotFileCheck& check_ballots) {
  const RecordFolder folder(path);
  RecordReport report;
  ElectionTexts texts;
  Curve curve(Seeding::at_first_draw);
  Election election;

  // The election itself: without it no other check can be made.
  RecordCheck election_check = checked("election", [&] {
    texts.version = version_in(folder.artifact("version", sizeof kVersion2 + 1));
    if (texts.version == 2) {
      texts.election_id =
          election_id_in(folder.artifact("election-id", proof::kElectionIdDigits + 2));
    }
    texts.params = line_of(folder.artifact("params", file_size(4)));
    const std::size_t options = option_count_in(line_of(folder.artifact("option-count", 8)));
    const auto g_h = points_in(curve, "params", texts.params, 2, false);
    election.g = g_h[0];
    election.h = g_h[1];
    texts.option_count = election.option_count = options;
    const std::string covered = "params and " + plural(options, "option", "options");
    return texts.version == 1 ? covered
                              : "record version 2, election " + texts.election_id + ", " + covered;
  });
  report.checks.push_back(election_check);
  if (!election_check.holds) return report;
  const std::size_t options = texts.option_count;

  // Every file below is read once; each check works on what was read.
  std::optional<ThresholdChecks> threshold;
  if (is_threshold(folder))
    threshold.emplace(folder, curve, election, texts.version, texts.election_id);
  std::vector<Trustee> trustees;
  const std::string no_trustee = "trustee-1.public: cannot be read: No such file or directory";
  bool joint_known = false;  // Y, which the ballot and partial proofs name
  if (threshold) {
    joint_known = threshold->check_dealing(report.checks, texts.joint_key);
  } else {
    while (true) {
      ArtifactText file = folder.artifact(trustee_file(trustees.size(), ".public"), file_size(6));
      if (file.missing) break;
      trustees.push_back({std::move(file), {}, {}, {}});
    }
    // The first missing public line ends the list: a trustee's other files, or the next
    // trustee's line, after it show that one went missing.
    std::string gap;
    for (const std::string& after :
         {trustee_file(trustees.size(), ".key-proof"), trustee_file(trustees.size(), ".partial"),
          trustee_file(trustees.size(), ".partial-proof"),
          trustee_file(trustees.size() + 1, ".public")}) {
      if (gap.empty() && folder.has(after)) {
        gap = trustee_file(trustees.size(), ".public") +
              ": cannot be read: No such file or directory, though " + after + " is there";
      }
    }

    report.checks.push_back(checked("key proofs", [&] {
      if (trustees.empty()) throw Fault{gap.empty() ? no_trustee : gap};
      std::map<std::string_view, std::size_t> by_a1;
      try {
        each_trustee(trustees.size(), [&](std::size_t t) {
          Trustee& trustee = trustees[t];
          const std::string name = trustee_file(t, ".public");
          trustee.line = points_in(curve, name, line_of(trustee.public_file), 3, false);
          const std::string proof_name = trustee_file(t, ".key-proof");
          const auto proof = scalars_in(
              proof_name, line_of(folder.artifact(proof_name, file_size(kKeyProofScalars))),
              kKeyProofScalars);
          const std::string problem =
              texts.version == 2 ? proof::verify_key_proof_v2(curve, election, texts.election_id,
                                                              t + 1, trustee.line, proof)
                                 : verify_key_proof(curve, election, trustee.line, proof);
          if (!problem.empty()) throw Fault{proof_name + " line 1: " + problem};
          // A copy of another trustee's key would leave that trustee alone able to open every
          // ballot. Version 1's proofs do not name the trustee, so the copy's would hold;
          // version 2's do, and no A1 may repeat in either.
          const auto [at, first] = by_a1.emplace(a1_text(trustee.public_file.line), t);
          if (!first) {
            const Trustee& other = trustees[at->second];
            throw Fault{
                name + " line 1: the same " +
                (other.public_file.line == trustee.public_file.line ? "public line" : "A1") +
                " as " + trustee_file(at->second, ".public") + ": a copy of that trustee's key"};
          }
        });
      } catch (const Fault&) {
        if (gap.empty()) throw;
      }
      if (!gap.empty()) throw Fault{gap};
      return "the key share proofs of " + plural(trustees.size(), "trustee", "trustees") + " hold";
    }));

    // A record made with a trustee count holds every key it declares; one made without the
    // file (as every record was before it) opens with the keys there are.
    if (folder.has("trustee-count")) {
      report.checks.push_back(checked("trustee count", [&] {
        std::size_t count = 0;
        try {
          count = trustee_count_in(folder);
        } catch (const DealingError& error) {
          throw Fault{error.what()};
        }
        if (trustees.size() != count)
          throw Fault{"trustee-count line 1: " + std::to_string(count) +
                      ", but the record holds the keys of " +
                      plural(trustees.size(), "trustee", "trustees") +
                      (trustees.size() < count
                           ? " (" + trustee_file(trustees.size(), ".public") + " is not there)"
                           : "")};
        return "the keys of all " + plural(count, "trustee", "trustees") + " it declares";
      }));
    }

    const ArtifactText joint_file = folder.artifact("joint-key", file_size(6));
    report.checks.push_back(checked("joint key", [&] {
      texts.joint_key = line_of(joint_file);
      election.joint = points_in(curve, "joint-key", texts.joint_key, 3, false)[0];
      joint_known = true;
      if (trustees.empty()) throw Fault{"not compared: " + no_trustee};
      std::vector<Point> sums(3, Point());
      for (std::size_t t = 0; t < trustees.size(); ++t) {
        if (trustees[t].line.empty()) {
          const ArtifactText& file = trustees[t].public_file;
          throw Fault{"not compared: " + (file.readable()
                                              ? trustee_file(t, ".public") + " cannot be read"
                                              : file.problem)};
        }
        const std::vector<Point>& line = trustees[t].line;
        add_public_line(curve, sums, line[0], line[1], line[2]);
      }
      if (joint_key_text(curve, sums, election.g).c_str() != texts.joint_key)
        throw Fault{"joint-key line 1: differs from combpk of the " +
                    plural(trustees.size(), "public line", "public lines")};
      return "equals combpk of the " + plural(trustees.size(), "public line", "public lines");
    }));
  }

  std::optional<BallotSummary> ballots;
  std::string ballots_problem = "joint-key failed";  // why there are no ballots to count
  AuditedBallots audited;
  if (joint_known) {
    const std::string_view id = texts.version == 2 ? texts.election_id : std::string_view();
    audited = check_audited_file(folder, curve, election, id);
  }
  if (joint_known) {
    FileHandle file = folder.open_regular("ballots", ballots_problem);
    if (file.get() >= 0) ballots = check_ballots(file.get(), texts, audited.prints);
    if (ballots && !ballots->read_problem.empty()) {
      ballots_problem = ballots->read_problem;
      ballots.reset();
    }
  }
  const std::string ballots_fault =
      joint_known ? ballots_problem : "not checked: " + ballots_problem;
  if (ballots) {
    const BallotSummary& b = *ballots;
    if (b.unreadable.count + b.failing.count == 0) {
      report.checks.push_back({"ballot proofs", true,
                               plural(b.ballots, "ballot", "ballots") + " of " +
                                   plural(options, "option", "options") + ", every proof holds"});
    } else {
      const FirstFault& first = b.unreadable.line < b.failing.line ? b.unreadable : b.failing;
      report.checks.push_back(
          fails("ballot proofs", std::to_string(b.unreadable.count + b.failing.count) + " of " +
                                     plural(b.ballots, "ballot fails", "ballots fail") +
                                     "; first: " + first.message));
    }
    report.checks.push_back(
        b.duplicate.empty()
            ? RecordCheck{"no ballot twice", true,
                          plural(b.ballots, "ballot", "ballots") + ", all different"}
            : fails("no ballot twice", b.duplicate));
  } else {
    report.checks.push_back(fails("ballot proofs", ballots_fault));
    report.checks.push_back(fails("no ballot twice", ballots_fault));
  }
  if (audited.present)
    report.checks.push_back(audited_check(audited, ballots ? &*ballots : nullptr));

  std::vector<Point> aggregate;
  report.checks.push_back(checked("aggregate", [&] {
    const std::string text = line_of(folder.artifact("aggregate", file_size(4 * options)));
    aggregate = points_in(curve, "aggregate", text, 2 * options, false);
    if (!ballots) throw Fault{"not compared: " + ballots_problem};
    if (ballots->unreadable.count > 0)
      throw Fault{"not compared: a ballot cannot be read (" + ballots->unreadable.message + ")"};
    if (ballots->aggregate != text)
      throw Fault{"aggregate line 1: differs from addec of the " +
                  plural(ballots->ballots, "ballot", "ballots")};
    return "equals addec of the " + plural(ballots->ballots, "ballot", "ballots");
  }));

  if (threshold) {
    threshold->check_decryption(
        aggregate, joint_known,
        ballots ? std::optional<std::uint64_t>(ballots->ballots) : std::nullopt, ballots_fault,
        report.checks);
    return report;
  }
  for (std::size_t t = 0; t < trustees.size(); ++t) {
    const std::string name = trustee_file(t, ".partial");
    try {
      trustees[t].partial = points_in(
          curve, name, line_of(folder.artifact(name, file_size(2 * options + 1))), options, true);
    } catch (const Fault& fault) {
      trustees[t].partial_problem = fault.message;
    }
  }
  report.checks.push_back(checked("partial proofs", [&] {
    if (!joint_known) throw Fault{"not checked: joint-key failed"};
    if (aggregate.empty()) throw Fault{"not checked: the aggregate cannot be read"};
    if (trustees.empty()) throw Fault{"not checked: " + no_trustee};
    each_trustee(trustees.size(), [&](std::size_t t) {
      const Trustee& trustee = trustees[t];
      if (trustee.partial.empty()) throw Fault{trustee.partial_problem};
      const std::string name = trustee_file(t, ".partial-proof");
      const std::size_t scalars = partial_proof_scalars(options);
      const auto proof =
          scalars_in(name, line_of(folder.artifact(name, file_size(scalars))), scalars);
      if (trustee.line.empty()) {
        throw Fault{"not checked: " + (trustee.public_file.readable()
                                           ? trustee_file(t, ".public") + " cannot be read"
                                           : trustee.public_file.problem)};
      }
      const std::string problem =
          texts.version == 2
              ? proof::verify_partial_proof_v2(curve, election, texts.election_id, t + 1,
                                               trustee.line[0], aggregate, trustee.partial, proof)
              : verify_partial_proof(curve, election, trustee.line[0], aggregate, trustee.partial,
                                     proof);
      if (!problem.empty()) throw Fault{name + " line 1: " + problem};
    });
    return "the partial decryption proofs of " + plural(trustees.size(), "trustee", "trustees") +
           " hold, " + plural(options, "option", "options") + " each";
  }));

  report.checks.push_back(checked("tally", [&] {
    const std::string text = line_of(folder.artifact("tally", tally_file_size(options)));
    if (aggregate.empty()) throw Fault{"not compared: the aggregate cannot be read"};
    if (trustees.empty()) throw Fault{"not compared: " + no_trustee};
    for (const Trustee& trustee : trustees)
      if (trustee.partial.empty()) throw Fault{"not compared: " + trustee.partial_problem};
    // No count exceeds the number of ballots, so that bounds the search.
    if (!ballots)
      throw Fault{"not compared: the number of ballots is not known (" + ballots_fault + ")"};
    std::vector<const std::vector<Point>*> partials;
    for (const Trustee& trustee : trustees) partials.push_back(&trustee.partial);
    const std::string all =
        compare_tally(curve, election.g, aggregate, partials, ballots->ballots, text);
    return "equals tally of the aggregate and the " +
           plural(trustees.size(), "partial decryption", "partial decryptions") + ": " + all;
  }));
  return report;
}

FolderElection election_of_folder(const RecordFolder& folder, const Curve& curve) {
  FolderElection out{Election(), ""};
  Election& election = out.election;
  try {
    if (version_in(folder.artifact("version", sizeof kVersion2 + 1)) == 2)
      out.id = election_id_in(folder.artifact("election-id", proof::kElectionIdDigits + 2));
    const std::string params = line_of(folder.artifact("params", file_size(4)));
    election.option_count = option_count_in(line_of(folder.artifact("option-count", 8)));
    const auto g_h = points_in(curve, "params", params, 2, false);
    election.g = g_h[0];
    election.h = g_h[1];
    const std::string joint_key = line_of(folder.artifact("joint-key", file_size(6)));
    election.joint = points_in(curve, "joint-key", joint_key, 3, false)[0];
  } catch (const Fault& fault) {
    throw std::runtime_error(fault.message);
  }
  return out;
}

}  // namespace ectally::record
