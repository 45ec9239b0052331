/*
 * Scans the space-separated counts for entries equal to the search bound and names their option
 * numbers in one warning on standard error.
 */
#include "front/bound_warning.h"

#include <cstdio>
#include <string>

namespace ectally {
namespace {

// tally searches the counts 0 to 99999 and writes the bound itself when none matched.
constexpr const char* kBoundText = "100000";

}  // namespace

void warn_of_counts_at_bound(const Text& counts) {
  std::string options;
  std::size_t option = 1;
  std::size_t start = 0;
  while (start <= counts.size()) {
    std::size_t end = counts.find(' ', start);
    if (end == Text::npos) end = counts.size();
    // The whole piece must match, so 1000001 is passed over; "5 100000 100000" gives "2, 3".
    if (end > start && counts.compare(start, end - start, kBoundText) == 0) {
      options += options.empty() ? "" : ", ";
      options += std::to_string(option);
    }
    ++option;
    // After the last piece this is size + 1, which ends the loop.
    start = end + 1;
  }
  if (options.empty()) return;
  std::fprintf(stderr,
               "ectally: warning: no count below %s was found for option%s %s (written as %s): "
               "a trustee's partial decryption is missing or repeated, or the inputs do not "
               "belong together\n",
               kBoundText, options.find(',') == std::string::npos ? "" : "s", options.c_str(),
               kBoundText);
}

}  // namespace ectally
