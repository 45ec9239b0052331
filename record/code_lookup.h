#pragma once
// A voter's ballot code looked up in the box by a step that only reads the record, at the cost
// of a few slots and one line however full the box is: through the box's code index
// (`.ballots-codes`, record/ballot_index.h), which it trusts no further than it checks it. An
// answer is taken only when the line it points at is a whole line of `ballots` with that code,
// under an index whose last line is still the box's. An index that is missing, torn, garbled,
// written for another box, that points a code at a line without it, whose run is longer than
// its count of slots allows, or whose line number the ballot index does not give as well
// (`.ballots-index`, kept by the same writers) is passed over for a
// scan of the whole box; the lines an index does not cover yet (added after it) are scanned
// after it. Scans read one line at a time.

#include <cstdint>
#include <string>

#include "base/atomic_file.h"
#include "record/ballot_index.h"

namespace ectally::record {

struct CodeFound {
  std::uint64_t line = 0;   // the line (from 1) of `ballots` with the code; 0 for none
  std::uint64_t lines = 0;  // with none, the box's whole lines
};

// Throws FileError when `ballots` cannot be read, as reading it whole does. `ballot_of` gives
// a line's ballot, the key of the box's other index, which must confirm the line's number.
CodeFound find_code(const Folder& folder, const std::string& code, const BallotOf& ballot_of);

}  // namespace ectally::record
