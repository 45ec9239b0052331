#include <cstdlib>
#include <cstring>

#include "field/fp.h"
#include "field/fp_adx.h"

#ifdef ECTALLY_FIELD_HAS_ADX
#include <cpuid.h>

namespace ectally::field::detail {

Fp mul_portable_out_of_line(Fp a, Fp b) noexcept { return mul_portable(a, b); }

Fp sqr_portable_out_of_line(Fp a) noexcept { return sqr_portable(a); }

bool processor_has_adx() noexcept {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  constexpr unsigned kBmi2 = 1u << 8;
  constexpr unsigned kAdx = 1u << 19;
  return (ebx & kBmi2) != 0 && (ebx & kAdx) != 0;
}

bool adx_chosen_at_start() noexcept {
#ifdef ECTALLY_CTIME_CHECK
  // valgrind runs mulx, adcx and adox but hides ADX from the processor it shows the program:
  // the timing check asks for the assembly by name to check it.
  const char* assembly = std::getenv("ECTALLY_ADX_FIELD");
  if (assembly != nullptr && std::strcmp(assembly, "1") == 0) return true;
#endif
  const char* portable = std::getenv("ECTALLY_PORTABLE_FIELD");
  if (portable != nullptr && std::strcmp(portable, "1") == 0) return false;
  return processor_has_adx();
}

}  // namespace ectally::field::detail

#endif
