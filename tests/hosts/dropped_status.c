/* A host that drops a safe call's status: the compiler must warn, which the test turns into an
 * error. Built with KEEP_STATUS it keeps the status and compiles cleanly, which shows that the
 * failure is the warning's. */
#include "ectally_safe.h"

int main(void) {
  char* params = 0;
#ifdef KEEP_STATUS
  const ectally_status status = ectally_param(1, &params, 0);
#else
  ectally_param(1, &params, 0);
#endif
  ectally_free(params);
#ifdef KEEP_STATUS
  return status == ECTALLY_OK ? 0 : 1;
#else
  return 0;
#endif
}
