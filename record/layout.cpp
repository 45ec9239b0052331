/*
 * Reads the election that a record folder declares and cuts ballot lines by counting their tokens.
 * read_election fetches the describing files through read_description, then judges params, option
 * count, version and election id in that order, throwing a Refusal at the first fault. Faults of
 * the joint key, trustee count and threshold are kept in Declared values instead and come out when
 * a step asks for the value. What a version changes is asked of its RecordVersion.
 */
#include "record/layout.h"

#include <algorithm>

#include "proof/election_id.h"
#include "record/threshold_dealing.h"

namespace ectally::record {
namespace {

// A public line or joint key: six tokens of at most 44 characters and a space.
constexpr std::size_t kLargestKeyLine = 45 * 8 + 2;

// The largest election id file: its 64 digits, a line feed, and room to name a longer one.
constexpr std::size_t kLargestElectionId = proof::kElectionIdDigits + 2;

// A line as the steps word its faults: a missing file is a step not yet taken.
std::optional<Verdict> fault_of(ArtifactText file, const std::string& path, const std::string& name,
                                std::string& line) {
  if (file.missing) return Verdict{ECTALLY_E_STEP, name + ": missing from " + path};
  if (!file.readable()) return Verdict{ECTALLY_E_READ, file.problem};
  // The caller's line is set only on success; after a fault it keeps what it held.
  line = std::move(file.line);
  return std::nullopt;
}

std::string line_or_refuse(ArtifactText file, const std::string& path, const std::string& name) {
  std::string line;
  if (std::optional<Verdict> fault = fault_of(std::move(file), path, name, line))
    throw Refusal{std::move(*fault)};
  return line;
}

std::int32_t option_count_in(const std::string& count) {
  // The tests run from left to right, so std::stol sees only one to six digits and can neither
  // throw nor overflow. "100000" passes, "100001" is over the limit, and "0" and "007" fail on
  // their first digit.
  if (count.empty() || count.size() > 6 || count[0] == '0' ||
      count.find_first_not_of("0123456789") != std::string::npos || std::stol(count) > kMostOptions)
    throw Refusal{{ECTALLY_E_INVALID, std::string(kOptionCountFile) + " line 1: \"" +
                                          count.substr(0, 24) + "\" is no option count from 1 to " +
                                          std::to_string(kMostOptions)}};
  return static_cast<std::int32_t>(std::stol(count));
}

// Runs `read` at once but stores a DealingError as a fault; other exceptions pass through. The 0
// beside a fault is a filler that Declared::get() does not hand out, since it throws first.
template <class Read>
Declared<std::size_t> count_of(Read&& read) {
  try {
    return {read(), std::nullopt};
  } catch (const DealingError& error) {
    return {0, Verdict{ECTALLY_E_INVALID, error.what()}};
  }
}

}  // namespace

std::string trustee_file(std::size_t trustee, std::string_view suffix) {
  std::string name = kTrusteePrefix + std::to_string(trustee);
  name += suffix;
  return name;
}

std::string cut_ballot_line(const std::string& line, std::size_t options,
                            const RecordVersion& version, BallotLine& parts) {
  // Tested before the token count, so that a Windows line ending is named as such; a line holding
  // only a CR is reported here too, not as empty.
  if (!line.empty() && line.back() == '\r') return "ends with CR, a Windows line ending";
  if (line.empty()) return "an empty line";
  const std::size_t ballot_tokens = RecordVersion::ballot_tokens(options);
  const std::size_t expected = version.ballot_line_tokens(options);
  std::size_t tokens = 1;
  std::size_t cut = std::string::npos;
  // Each space ends a token, so two spaces in a row count an empty one. The cut is the space after
  // the ballot's last token: if a ballot had 2 tokens, "a b c d" would be cut at index 3, into "a
  // b" and "c d".
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ' ') continue;
    if (tokens == ballot_tokens) cut = i;
    ++tokens;
  }
  if (tokens != expected || cut == std::string::npos) {
    // Without a space, find gives npos and the minimum is 24, which substr shortens to the line's
    // own length.
    const std::string first = line.substr(0, std::min<std::size_t>(line.find(' '), 24));
    return std::to_string(tokens) + (tokens == 1 ? " token" : " tokens") + " from token 1 (\"" +
           first + "\"), but a ballot of this " + std::to_string(options) +
           "-option election with its proof has " + std::to_string(expected) +
           " (a ballot of another election?)";
  }
  // Reached only when the count is right, so `parts` is left as it was for a refused line.
  parts.ballot = line.substr(0, cut);
  parts.proof = line.substr(cut + 1);
  return {};
}

// The loop stops at the space before the ballot's last token and the final find at the one after
// it: for 2 tokens, "a b c" gives index 1, then 3, and so "a b". A line with too few tokens comes
// back whole, without a fault, so a caller cannot tell from the result that it was short.
std::string leading_ballot(const std::string& line, std::size_t options) {
  std::size_t at = 0;
  const std::size_t tokens = RecordVersion::ballot_tokens(options);
  for (std::size_t token = 1; token < tokens && at != std::string::npos; ++token)
    at = line.find(' ', at + 1);
  return line.substr(0, at == std::string::npos ? line.size() : line.find(' ', at + 1));
}

std::optional<Verdict> read_line(const RecordFolder& folder, const std::string& path,
                                 const std::string& name, std::size_t largest, std::string& line) {
  return fault_of(folder.artifact(name, largest), path, name, line);
}

DescriptionFiles read_description(const RecordFolder& folder, const DescriptionSizes& sizes) {
  DescriptionFiles files;
  files.version = folder.artifact(kVersionFile, sizes.version);
  // Without a `version` file, election_id keeps its default value, which is no sign that the file
  // is absent.
  if (!files.version.missing)
    files.election_id = folder.artifact(kElectionIdFile, kLargestElectionId);
  files.params = folder.artifact(kParamsFile, sizes.params);
  files.option_count = folder.artifact(kOptionCountFile, 8);
  return files;
}

Election read_election(const RecordFolder& folder, const std::string& path) {
  Election election;
  DescriptionFiles found = read_description(folder, {kLargestKeyLine, 64});
  election.params = line_or_refuse(std::move(found.params), path, kParamsFile);
  election.options =
      option_count_in(line_or_refuse(std::move(found.option_count), path, kOptionCountFile));
  // A record without the file keeps the default set in Election, RecordVersion::first().
  if (!found.version.missing) {
    const std::string version = line_or_refuse(std::move(found.version), path, kVersionFile);
    const RecordVersion* tagged = RecordVersion::tagged(version);
    if (tagged == nullptr)
      throw Refusal{{ECTALLY_E_INVALID, std::string(kVersionFile) + " line 1: \"" +
                                            version.substr(0, 24) +
                                            "\" is no record version this ectally knows"}};
    election.version = tagged;
  }
  // Must follow the choice of version: an election-id file is judged only if that version names
  // its election, and is otherwise ignored even when it was read.
  if (election.version->names_election()) {
    election.election_id = line_or_refuse(std::move(found.election_id), path, kElectionIdFile);
    if (election.election_id.size() != 64 ||
        election.election_id.find_first_not_of("0123456789abcdef") != std::string::npos)
      throw Refusal{{ECTALLY_E_INVALID, std::string(kElectionIdFile) +
                                            " line 1: not 64 lower-case hexadecimal digits"}};
  }
  // An empty joint_key means that the file is absent; one that is there but cannot be read gives a
  // Declared with a fault, so the two cases stay apart.
  if (folder.has(kJointKeyFile)) {
    std::string joint;
    std::optional<Verdict> fault = read_line(folder, path, kJointKeyFile, kLargestKeyLine, joint);
    election.joint_key.emplace(std::move(joint), std::move(fault));
  }
  // A threshold file alone is enough to have the trustees counted, because the threshold is read
  // against their number.
  const bool dealt = folder.has(kThresholdFile);
  if (dealt || folder.has(kTrusteeCountFile))
    election.trustees = count_of([&] { return trustee_count_in(folder); });
  if (dealt) {
    // trustees.get() would throw a Refusal here if the count had a fault, and end the whole read.
    // The fault is copied to the threshold instead, so either value reports it when used.
    const auto& trustees = *election.trustees;
    election.threshold = trustees.fault()
                             ? Declared<std::size_t>(0, trustees.fault())
                             : count_of([&] { return threshold_in(folder, trustees.get()); });
  }
  return election;
}

}  // namespace ectally::record
