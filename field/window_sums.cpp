#include "field/window_sums.h"

#include <stdexcept>

namespace ectally::field {

bool window_lanes_chosen() noexcept { return false; }

std::vector<WindowTable> window_tables_var(const G1*, std::size_t) {
  throw std::logic_error("window_tables_var: this build runs no lanes");
}

void window_sums_var(const WindowSum*, std::size_t, G1*) {
  throw std::logic_error("window_sums_var: this build runs no lanes");
}

}  // namespace ectally::field
