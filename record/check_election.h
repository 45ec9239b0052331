#pragma once
// The files that describe an election (its version, id, params and option count), read by one
// reader for the verifier and for the checks beside it.

#include <cstddef>
#include <string>

#include "group/curve.h"
#include "proof/proofs.h"
#include "record/record_files.h"
#include "record/version.h"

namespace ectally::record {

struct ElectionFiles {
  const RecordVersion* version = nullptr;
  std::string election_id;   // when the version names its election; "" otherwise
  std::string params;        // the text of `params`
  proof::Election election;  // g, h and the option count; not yet Y
};

// A count of the election's files (options, trustees, the threshold) as its writer gives it:
// decimal without leading zeros, from 1 to `most`. "" with the value in `count`, or the fault
// naming the file `name` line 1 and `what` the count is ("an option count").
std::string count_problem(const std::string& name, const std::string& text, std::size_t most,
                          const std::string& what, std::size_t& count);

// Reads version, election-id (when the version has one), params and option-count, in that
// order; throws the Fault of the first that does not read, by file and line.
ElectionFiles read_election_files(const RecordFolder& folder, const Curve& curve);

}  // namespace ectally::record
