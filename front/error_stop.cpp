/*
 * Prints the report as is, percent signs included, then exits.
 */
#include "front/error_stop.h"

#include <cstdlib>

namespace ectally {

void stop_process(const std::string& report) {
  std::fputs(report.c_str(), stderr);
  std::fflush(stderr);
  std::exit(2);
}

}  // namespace ectally
