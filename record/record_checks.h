#pragma once
// The pieces every part of the record verifier shares: a fault with its file and line, the
// reading of a file's points and scalars, a check made of a body that throws its fault, and
// the tally's comparison with what the aggregate and the partial decryptions decrypt to.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "group/curve.h"
#include "proof/scalar.h"
#include "record/record.h"
#include "record/record_files.h"

namespace ectally::record {

// A fault found in the record, with the file and line it is in.
struct Fault {
  std::string message;
};

// The largest file of an artifact of `tokens` tokens: each at most 44 characters and a space,
// then a line feed, and one byte more so that a CR before it is named as such.
inline std::size_t file_size(std::size_t tokens) { return tokens * 45 + 2; }
// A count is at most 2^40, 13 digits; 20 leave room to name a longer one.
inline std::size_t tally_file_size(std::size_t options) { return options * 21 + 2; }

const std::string& line_of(const ArtifactText& file);
std::vector<Point> points_in(const Curve& curve, const std::string& name, const std::string& text,
                             std::size_t count, bool trailing_space);
std::vector<proof::Scalar> scalars_in(const std::string& name, const std::string& text,
                                      std::size_t count);

inline RecordCheck fails(const std::string& name, const std::string& detail) {
  return {name, false, detail};
}

template <class Body>
RecordCheck checked(const std::string& name, Body&& body) {
  try {
    return {name, true, body()};
  } catch (const Fault& fault) {
    return fails(name, fault.message);
  }
}

// Compares the tally's text with the counts that the aggregate's C2 plus the sum of
// `partials` decrypt to, searched up to `ballots` (no count exceeds the number of ballots);
// returns the counts' text, or throws the fault naming the tally's option.
std::string compare_tally(Curve& curve, const Point& g, const std::vector<Point>& aggregate,
                          const std::vector<const std::vector<Point>*>& partials,
                          std::uint64_t ballots, const std::string& text);

}  // namespace ectally::record
