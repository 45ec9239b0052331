// The checks of the trustees' keys: an n-of-n record's key proofs, trustee count and joint
// key, and a t-of-n record's dealing in their place.

#include <map>
#include <string_view>

#include "election/cores.h"
#include "record/check_reading.h"
#include "record/layout.h"
#include "record/record_checks.h"
#include "record/threshold_dealing.h"

namespace ectally::record {

std::string public_line_file(std::size_t index) { return trustee_file(index + 1, kPublicSuffix); }

std::string no_trustee() {
  return public_line_file(0) + ": cannot be read: No such file or directory";
}

std::string no_public_line(const Trustee& trustee, std::size_t t) {
  return trustee.public_file.readable() ? public_line_file(t) + " cannot be read"
                                        : trustee.public_file.problem;
}

namespace {

// The first pair of a public line: the trustee's A1.
std::string_view a1_text(const std::string& line) {
  const std::size_t space = line.find(' ');
  return std::string_view(line).substr(0, line.find(' ', space + 1));
}

// Every trustee's public line, up to the first that is missing; and, when a trustee's other
// files or the next trustee's line come after that one, the gap they show.
void read_public_lines(RecordReading& reading) {
  std::vector<Trustee>& trustees = reading.trustees;
  while (true) {
    ArtifactText file = reading.folder.artifact(public_line_file(trustees.size()), file_size(6));
    if (file.missing) break;
    trustees.push_back({std::move(file), {}, {}, {}});
  }
  const std::size_t next = trustees.size() + 1;
  for (const std::string& after :
       {trustee_file(next, kKeyProofSuffix), trustee_file(next, kPartialSuffix),
        trustee_file(next, kPartialProofSuffix), trustee_file(next + 1, kPublicSuffix)}) {
    if (reading.gap.empty() && reading.folder.has(after)) {
      reading.gap = trustee_file(next, kPublicSuffix) +
                    ": cannot be read: No such file or directory, though " + after + " is there";
    }
  }
}

}  // namespace

void check_key_proofs(RecordReading& reading, Checks& checks) {
  read_public_lines(reading);
  std::vector<Trustee>& trustees = reading.trustees;
  const std::string& gap = reading.gap;
  checks.push_back(checked("key proofs", [&] {
    if (trustees.empty()) throw Fault{gap.empty() ? no_trustee() : gap};
    std::map<std::string_view, std::size_t> by_a1;
    try {
      each_trustee(trustees.size(), [&](std::size_t t) {
        Trustee& trustee = trustees[t];
        const std::string name = public_line_file(t);
        trustee.line = points_in(reading.curve, name, line_of(trustee.public_file), 3, false);
        const std::string proof_name = trustee_file(t + 1, kKeyProofSuffix);
        const auto proof = scalars_in(
            proof_name,
            line_of(reading.folder.artifact(proof_name, file_size(proof::kKeyProofScalars))),
            proof::kKeyProofScalars);
        const std::string problem = reading.version->key_proof(
            reading.curve, reading.election, reading.texts.election_id, t + 1, trustee.line, proof);
        if (!problem.empty()) throw Fault{proof_name + " line 1: " + problem};
        // A copy of another trustee's key would leave that trustee alone able to open every
        // ballot. Version 1's proofs do not name the trustee, so the copy's would hold;
        // version 2's do, and no A1 may repeat in either.
        const auto [at, first] = by_a1.emplace(a1_text(trustee.public_file.line), t);
        if (!first) {
          const Trustee& other = trustees[at->second];
          throw Fault{name + " line 1: the same " +
                      (other.public_file.line == trustee.public_file.line ? "public line" : "A1") +
                      " as " + public_line_file(at->second) + ": a copy of that trustee's key"};
        }
      });
    } catch (const Fault&) {
      if (gap.empty()) throw;
    }
    if (!gap.empty()) throw Fault{gap};
    return "the key share proofs of " + plural(trustees.size(), "trustee", "trustees") + " hold";
  }));
}

// A record made with a trustee count holds every key it declares; one made without the file
// (as every record was before it) opens with the keys there are.
void check_trustee_count(RecordReading& reading, Checks& checks) {
  if (!reading.folder.has(kTrusteeCountFile)) return;
  const std::vector<Trustee>& trustees = reading.trustees;
  checks.push_back(checked("trustee count", [&] {
    std::size_t count = 0;
    try {
      count = trustee_count_in(reading.folder);
    } catch (const DealingError& error) {
      throw Fault{error.what()};
    }
    if (trustees.size() != count)
      throw Fault{
          std::string(kTrusteeCountFile) + " line 1: " + std::to_string(count) +
          ", but the record holds the keys of " + plural(trustees.size(), "trustee", "trustees") +
          (trustees.size() < count ? " (" + public_line_file(trustees.size()) + " is not there)"
                                   : "")};
    return "the keys of all " + plural(count, "trustee", "trustees") + " it declares";
  }));
}

void check_joint_key(RecordReading& reading, Checks& checks) {
  const ArtifactText joint_file = reading.folder.artifact(kJointKeyFile, file_size(6));
  const std::vector<Trustee>& trustees = reading.trustees;
  checks.push_back(checked("joint key", [&] {
    reading.texts.joint_key = line_of(joint_file);
    reading.election.joint =
        points_in(reading.curve, kJointKeyFile, reading.texts.joint_key, 3, false)[0];
    reading.joint_known = true;
    if (trustees.empty()) throw Fault{"not compared: " + no_trustee()};
    std::vector<Point> sums(3, Point());
    for (std::size_t t = 0; t < trustees.size(); ++t) {
      if (trustees[t].line.empty()) throw Fault{"not compared: " + no_public_line(trustees[t], t)};
      const std::vector<Point>& line = trustees[t].line;
      add_public_line(reading.curve, sums, line[0], line[1], line[2]);
    }
    if (joint_key_text(reading.curve, sums, reading.election.g).c_str() != reading.texts.joint_key)
      throw Fault{std::string(kJointKeyFile) + " line 1: differs from combpk of the " +
                  plural(trustees.size(), "public line", "public lines")};
    return "equals combpk of the " + plural(trustees.size(), "public line", "public lines");
  }));
}

void check_dealing(RecordReading& reading, Checks& checks) {
  reading.threshold.emplace(reading.folder, reading.curve, reading.election, *reading.version,
                            reading.texts.election_id);
  reading.joint_known = reading.threshold->check_dealing(checks, reading.texts.joint_key);
}

}  // namespace ectally::record
