/* A host program built against an installed ectally only: a whole election of two trustees
 * and three voters over two options, through the safe calls of the public headers and
 * libectally.so. Prints the version and the tally; exit status 0 when the tally is "1 2". */
#include <ectally_safe.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Ends the host with the message of a call that failed. */
static void must(ectally_status status, const ectally_error* error) {
  if (status != ECTALLY_OK) {
    fprintf(stderr, "%s\n", error->message);
    exit(1);
  }
}

int main(void) {
  ectally_error error;
  char *params, *shares[2], *joint_key, *aggregate, *partials[2], *counts;
  must(ectally_param(1, &params, &error), &error);
  char lines[4096] = "";
  for (int t = 0; t < 2; ++t) {
    must(ectally_keygen(params, &shares[t], &error), &error);
    strncat(lines, shares[t], (size_t)(strchr(shares[t], '\n') - shares[t]));
    strcat(lines, "\n");
  }
  must(ectally_combpk(params, lines, &joint_key, &error), &error);

  const int choices[3] = {1, 2, 2};
  char ballots[16384] = "";
  for (int v = 0; v < 3; ++v) {
    char* ballot;
    must(ectally_enc(params, joint_key, choices[v], 2, &ballot, &error), &error);
    strcat(ballots, ballot);
    strcat(ballots, "\n");
    ectally_free(ballot);
  }
  must(ectally_addec(ballots, 2, &aggregate, &error), &error);
  char joined[8192] = "";
  for (int t = 0; t < 2; ++t) {
    must(ectally_dec(strchr(shares[t], '\n') + 1, aggregate, &partials[t], &error), &error);
    strcat(joined, partials[t]);
  }
  must(ectally_tally(params, aggregate, joined, 2, &counts, &error), &error);

  printf("ectally %s (%d.%d.%d, loaded %s): %s\n", ECTALLY_VERSION_STRING, ECTALLY_VERSION_MAJOR,
         ECTALLY_VERSION_MINOR, ECTALLY_VERSION_PATCH, ectally_version(), counts);
  const int ok = strcmp(counts, "1 2") == 0;
  ectally_free(counts);
  for (int t = 0; t < 2; ++t) {
    ectally_free(partials[t]);
    ectally_free(shares[t]);
  }
  ectally_free(aggregate);
  ectally_free(joint_key);
  ectally_free(params);
  return ok ? 0 : 1;
}
