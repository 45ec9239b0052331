#include "api/error_stop.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

#include "base/posix_io.h"

namespace ectally {
namespace {

[[noreturn]] void stop_with(std::initializer_list<std::string_view> report) noexcept {
  // The one process-wide state of the library: the first call to stop reports; a second one,
  // on another thread at the same moment, waits for the end instead of adding its own report.
  static std::atomic_flag stopping = ATOMIC_FLAG_INIT;
  if (stopping.test_and_set()) {
    for (;;) pause();
  }
  std::fflush(stdout);  // what the host printed before stays printed
  // A part that cannot be written is lost: there is no one else to tell.
  for (const std::string_view part : report)
    (void)write_all(STDERR_FILENO, part.data(), part.size());
  // No exit handlers, static destructors or library clean-up: other threads of the host may
  // still be inside OpenSSL, and tearing it down under them would crash them or make them
  // print false reports.
  std::_Exit(2);
}

}  // namespace

void stop_process(const std::string& report) { stop_with({report}); }

// The same bytes as LibraryError::out_of_space(routine).report().
void stop_out_of_space(const char* routine) noexcept {
  stop_with({"\nMIRACL error from routine ", routine,
             "\n              called from your program\nOut of space\n"});
}

}  // namespace ectally
