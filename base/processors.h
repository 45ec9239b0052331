#pragma once
// How many processors this process may run on: the CPUs of its affinity mask, fewer when its
// cgroup's quota allows less time than that, and never fewer than one.

namespace ectally {

unsigned available_processors();

}  // namespace ectally
