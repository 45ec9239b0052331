// A threaded host: worker threads run elections through the library while one call meets a
// bad character. The process must end with exactly the one report and status 2, however busy
// the other threads are inside the library.
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ectally.h"

int main() {
  char* params = param(3);
  std::atomic<bool> started{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&] {
      for (;;) {
        char* share = keygen(params);
        started = true;
        std::free(share);
        char* sum = addec(params, 2);
        std::free(sum);
      }
    });
  }
  while (!started) std::this_thread::yield();
  std::free(keygen("AAA# 0"));
  return 0;  // never reached: the call above ends the process
}
