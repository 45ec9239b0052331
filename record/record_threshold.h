#pragma once
// The verifier's checks of a t-of-n record (the files of README.md's table of the threshold
// record): the dealing as record/threshold_dealing.h judges it, the `qualified` list against
// that judgment, the joint key of the qualified, every partial decryption against its
// trustee's verification key, the combination of the first t that hold, and the tally of it.
// The sealed shares are not among them: only their receivers can open them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "group/curve.h"
#include "proof/proofs.h"
#include "proof/threshold_combine.h"
#include "record/record.h"
#include "record/record_files.h"
#include "record/threshold_dealing.h"
#include "record/version.h"

namespace ectally::record {

class ThresholdChecks {
 public:
  ThresholdChecks(const RecordFolder& folder, Curve& curve, proof::Election& election,
                  const RecordVersion& version, const std::string& id);

  // The checks of the dealing, the qualified list and the joint key, appended to `checks`.
  // Once the joint key reads, it is in `joint_key` and the election's Y, and this returns
  // true: the ballots can then be checked.
  bool check_dealing(std::vector<RecordCheck>& checks, std::string& joint_key);

  // The checks of the partial decryptions, their combination and the tally, on the aggregate
  // (empty when it cannot be read) and the number of ballots (none, with why, when unknown).
  void check_decryption(const std::vector<Point>& aggregate, bool joint_known,
                        std::optional<std::uint64_t> ballots, const std::string& ballots_fault,
                        std::vector<RecordCheck>& checks);

 private:
  RecordCheck trustee_check(const std::string& name, int kind, const std::string& covered,
                            const std::string& verb);

  const RecordFolder& folder_;
  Curve& curve_;
  proof::Election& election_;
  std::string id_;
  std::optional<Dealing> dealing_;
  std::string dealing_problem_;                     // why there is no dealing
  std::optional<std::vector<std::size_t>> listed_;  // `qualified`, when it reads
  std::string listed_problem_;                      // why it does not
};

}  // namespace ectally::record
