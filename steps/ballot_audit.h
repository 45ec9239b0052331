#pragma once
// The audited ballots' intake: a ballot a voter audited is published with its audit text, in
// the record's `audited` file, and is never cast.

#include <cstdint>
#include <string>

#include "steps/advice.h"

namespace ectally::steps {

// Appends `line` (the ballot's line, one space, its audit text) to the record's audited
// ballots once its proof holds and its audit text opens it, and returns the choice it opens
// to. Checked and appended under the box's lock, which every intake of cast ballots takes too:
// a ballot the box holds is refused, and none of the audited ones is ever cast. The line is
// flushed to the disk before the choice is told.
std::int32_t audit_ballot(const Context& context, const std::string& folder,
                          const std::string& line);

}  // namespace ectally::steps
