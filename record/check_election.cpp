/*
 * Reads the small files that say which election a record holds and turns them into typed values,
 * throwing a Fault that names the file and line when one is malformed. The version is settled
 * first, because it decides whether an election id is required. The same reader serves the
 * verifier, where a Fault becomes a failing line and the values go into the shared reading, and
 * callers that want only the election with its joint key, who get a std::runtime_error.
 */
#include "record/check_election.h"

#include "base/library_error.h"
#include "group/error_place.h"
#include "proof/election_id.h"
#include "record/check_reading.h"
#include "record/layout.h"
#include "record/record_audited.h"
#include "record/record_checks.h"
#include "record/threshold_dealing.h"

namespace ectally::record {

namespace {

// Also bounds the file sizes the other checks derive from the option count, such as 4 * options
// numbers for the aggregate.
constexpr std::size_t kMostRecordOptions = 100000;

// The option count as its writer gives it.
std::size_t option_count_in(const std::string& text) {
  std::size_t options = 0;
  const std::string problem =
      count_problem(kOptionCountFile, text, kMostRecordOptions, "an option count", options);
  if (!problem.empty()) throw Fault{problem};
  return options;
}

std::string election_id_in(const ArtifactText& file) {
  const std::string& text = line_of(file);
  const std::string problem = proof::election_id_problem(text);
  if (!problem.empty()) throw Fault{std::string(kElectionIdFile) + " line 1: " + problem};
  return text;
}

// The record's version from its `version` file, as read: a missing file is the first record
// format.
const RecordVersion& version_in(const ArtifactText& file) {
  // The result is a reference whose address is kept in RecordReading, so it must name an object
  // that outlives this call.
  if (file.missing) return RecordVersion::first();
  const std::string& text = line_of(file);
  if (const RecordVersion* version = RecordVersion::tagged(text)) return *version;
  // Only the first 24 characters are quoted, made printable, so a garbage file cannot flood the
  // report.
  throw Fault{std::string(kVersionFile) + " line 1: \"" + printable(text.substr(0, 24)) +
              "\" is no record version known here (" + RecordVersion::known_tags() +
              ", or no version file for version 1)"};
}

}  // namespace

// `count` is written only on success; on a fault the caller's value is left as it was.
std::string count_problem(const std::string& name, const std::string& text, std::size_t most,
                          const std::string& what, std::size_t& count) {
  const std::string fault = name + " line 1: \"" + printable(text.substr(0, 24)) + "\" is not " +
                            what + " from 1 to " + std::to_string(most) +
                            " in decimal without leading zeros";
  // Longer than `most` is no count of it, and could not be summed without overflow.
  if (text.empty() || text.size() > std::to_string(most).size() || text[0] == '0') return fault;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return fault;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value > most) return fault;
  count = value;
  return "";
}

ElectionFiles read_election_files(const RecordFolder& folder, const Curve& curve) {
  ElectionFiles out;
  // Both sizes are set before the version is known; params holds two points, so four numbers.
  const DescriptionFiles found =
      read_description(folder, {file_size(4), RecordVersion::version_file_size()});
  out.version = &version_in(found.version);
  // For a version without an id, whatever was found under that name is ignored and `election_id`
  // stays empty.
  if (out.version->names_election()) out.election_id = election_id_in(found.election_id);
  out.params = line_of(found.params);
  out.election.option_count = option_count_in(line_of(found.option_count));
  const auto g_h = points_in(curve, kParamsFile, out.params, 2, false);
  out.election.g = g_h[0];
  out.election.h = g_h[1];
  return out;
}

void check_election(RecordReading& reading, Checks& checks) {
  checks.push_back(checked("election", [&] {
    // Everything is read into a local first, so a Fault leaves `reading` untouched, its version
    // still null.
    ElectionFiles read = read_election_files(reading.folder, reading.curve);
    const RecordVersion& version = *read.version;
    reading.version = &version;
    reading.texts.version = &version;
    reading.texts.election_id = std::move(read.election_id);
    reading.texts.params = std::move(read.params);
    reading.texts.option_count = read.election.option_count;
    reading.election = read.election;
    const std::string covered = std::string(kParamsFile) + " and " +
                                plural(read.election.option_count, "option", "options");
    return version.names_election() ? "record version " + std::to_string(version.number()) +
                                          ", election " + reading.texts.election_id + ", " + covered
                                    : covered;
  }));
  // `t_of_n` stays false when the election does not read, since the later checks need its values
  // in any case.
  if (checks.back().holds) reading.t_of_n = is_threshold(reading.folder);
}

// Takes Y as the joint-key file states it, the first of its three points, without comparing it
// with the trustees' keys; that comparison belongs to the verifier's checks.
FolderElection election_of_folder(const RecordFolder& folder, const Curve& curve) {
  FolderElection out{proof::Election(), ""};
  try {
    ElectionFiles read = read_election_files(folder, curve);
    out.election = read.election;
    out.id = std::move(read.election_id);
    const std::string joint_key = line_of(folder.artifact(kJointKeyFile, file_size(6)));
    out.election.joint = points_in(curve, kJointKeyFile, joint_key, 3, false)[0];
  } catch (const Fault& fault) {
    throw std::runtime_error(fault.message);
  }
  return out;
}

}  // namespace ectally::record
