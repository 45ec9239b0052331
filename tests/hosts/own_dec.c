/* A host that defines functions named like the library's plain ones. The safe calls must
 * still reach the library's own operations, not these. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ectally_safe.h"

/* Nine bytes hold the eight letters and the closing zero. The text is a marker that no real result
   equals. */
static char* hijacked(void) {
  char* text = malloc(9);
  strcpy(text, "hijacked");
  return text;
}

/* Not static, unlike the helpers: only an external symbol could capture a call the library makes
   by this name. */
char* dec(const char* secret, const char* aggregate) {
  (void)secret;
  (void)aggregate;
  return hijacked();
}

char* tally(const char* params, const char* aggregate, const char* partials, int32_t n) {
  (void)params;
  (void)aggregate;
  (void)partials;
  (void)n;
  return hijacked();
}

char* addec(const char* ballots, int32_t n) {
  (void)ballots;
  (void)n;
  return hijacked();
}

/* Stops at the first failure, so no later call receives an output that was not set. */
static void must(ectally_status status, const char* what) {
  if (status != ECTALLY_OK) {
    fprintf(stderr, "%s failed with status %d\n", what, (int)status);
    exit(1);
  }
}

int main(void) {
  char *params, *share, *joint, *ballot, *aggregate, *partial, *counts;
  must(ectally_param(1, &params, NULL), "param");
  must(ectally_keygen(params, &share, NULL), "keygen");
  /* Splits the share in place into public line and secret. The secret points into the share's
     buffer, so share is freed only after ectally_dec and secret never separately. */
  char* secret = strchr(share, '\n');
  *secret++ = '\0';
  must(ectally_combpk(params, share, &joint, NULL), "combpk");
  /* One ballot for option 2 of 2, hence the expected counts "0 1". */
  must(ectally_enc(params, joint, 2, 2, &ballot, NULL), "enc");
  must(ectally_addec(ballot, 2, &aggregate, NULL), "addec");
  must(ectally_dec(secret, aggregate, &partial, NULL), "dec");
  must(ectally_tally(params, aggregate, partial, 2, &counts, NULL), "tally");
  /* The aggregate is tested by itself, so a captured addec shows directly. */
  const int right = strcmp(counts, "0 1") == 0 && strcmp(aggregate, "hijacked") != 0;
  puts(counts);
  ectally_free(counts);
  ectally_free(partial);
  ectally_free(aggregate);
  ectally_free(ballot);
  ectally_free(joint);
  ectally_free(share);
  ectally_free(params);
  return right ? 0 : 1;
}
