#include "front/error_stop.h"

#include <cstdlib>

namespace ectally {

void stop_process(const LibraryError& error) {
  std::fputs(error.report().c_str(), stderr);
  std::fflush(stderr);
  std::exit(2);
}

}  // namespace ectally
