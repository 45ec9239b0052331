#include "base/processors.h"

#include <sched.h>

#include <cstdio>

namespace ectally {
namespace {

// The processors' worth of time a cgroup's quota allows, or 0 when it sets none. cgroup v2
// writes "max 100000" or "QUOTA PERIOD" in cpu.max; v1 keeps the two in files of their own.
unsigned cgroup_processors() {
  long long quota = -1, period = 0;
  if (std::FILE* v2 = std::fopen("/sys/fs/cgroup/cpu.max", "r")) {
    char first[32] = {};
    if (std::fscanf(v2, "%31s %lld", first, &period) == 2 && first[0] != 'm')
      std::sscanf(first, "%lld", &quota);
    std::fclose(v2);
  } else {
    std::FILE* q = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "r");
    std::FILE* p = std::fopen("/sys/fs/cgroup/cpu/cpu.cfs_period_us", "r");
    if (q && p && (std::fscanf(q, "%lld", &quota) != 1 || std::fscanf(p, "%lld", &period) != 1))
      quota = -1;
    if (q) std::fclose(q);
    if (p) std::fclose(p);
  }
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<unsigned>((quota + period - 1) / period);
}

}  // namespace

unsigned available_processors() {
  unsigned count = 1;
  cpu_set_t mask;
  if (sched_getaffinity(0, sizeof mask, &mask) == 0)
    count = static_cast<unsigned>(CPU_COUNT(&mask));
  const unsigned quota = cgroup_processors();
  if (quota > 0 && quota < count) count = quota;
  return count > 0 ? count : 1;
}

}  // namespace ectally
