#pragma once
// The ballots file of a record verified in parts, on several machines: a part is a range of
// its bytes from the start of a line to the start of a line, verified by the record's own
// ballot workers, and the parts brought together, in the order of the file, give what the
// verifier of the whole file gives. Parts and the election travel between machines as texts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "group/group.h"
#include "record/record_ballots.h"

namespace ectally::record {

// What a part hands back: its summary, its lines numbered as in the whole file, and the
// fingerprints of its ballots, for the check that no ballot is there twice.
struct BallotPart {
  BallotSummary summary;
  std::vector<LinePrint> prints;
};

// Verifies the bytes [start, end) of the open ballots file `fd` on up to `threads` threads;
// the first of its lines is line `first_line` of the file.
BallotPart verify_ballot_range(int fd, std::uint64_t start, std::uint64_t end,
                               std::size_t first_line, const ElectionTexts& texts,
                               unsigned threads);

// A part as a text, and back; a text that is not one throws std::invalid_argument.
std::string part_text(const BallotPart& part);
BallotPart part_of_text(std::string_view text);

// The election as the verifier read it, as a text, and back (std::invalid_argument).
std::string election_text(const ElectionTexts& texts);
ElectionTexts election_of_text(std::string_view text);

// The parts of one ballots file, added in the order of the file.
class BallotParts {
 public:
  explicit BallotParts(const ElectionTexts& texts);
  void add(BallotPart part);
  // What verify_ballot_file gives for the whole file, each of `watched` looked for.
  BallotSummary finish(const std::vector<BallotPrint>& watched);

 private:
  Curve curve_{Seeding::at_first_draw};
  std::size_t options_;
  BallotSummary summary_;
  std::vector<Point> sums_;
  std::vector<LinePrint> prints_;
};

}  // namespace ectally::record
