/* A host program built against an installed ectally only: a whole election of two trustees
 * and three voters over two options, through the public header and libectally.so.
 * Prints the version and the tally; exit status 0 when the tally is "1 2". */
#include <ectally.h>
#include <ectally_version.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The text after a key share's only line feed: its secret line. */
static const char* secret_line(const char* share) { return strchr(share, '\n') + 1; }

int main(void) {
  char* params = param(1);
  char* shares[2] = {keygen(params), keygen(params)};
  char lines[4096];
  snprintf(lines, sizeof lines, "%.*s\n%.*s\n", (int)(strchr(shares[0], '\n') - shares[0]),
           shares[0], (int)(strchr(shares[1], '\n') - shares[1]), shares[1]);
  char* joint_key = combpk(params, lines);

  const int choices[3] = {1, 2, 2};
  char ballots[16384] = "";
  for (int v = 0; v < 3; ++v) {
    char* ballot = enc(params, joint_key, choices[v], 2);
    strcat(ballots, ballot);
    strcat(ballots, "\n");
    free(ballot);
  }
  char* aggregate = addec(ballots, 2);
  char* partials[2] = {dec(secret_line(shares[0]), aggregate),
                       dec(secret_line(shares[1]), aggregate)};
  char joined[8192];
  snprintf(joined, sizeof joined, "%s%s", partials[0], partials[1]);
  char* counts = tally(params, aggregate, joined, 2);

  printf("ectally %s (%d.%d.%d): %s\n", ECTALLY_VERSION_STRING, ECTALLY_VERSION_MAJOR,
         ECTALLY_VERSION_MINOR, ECTALLY_VERSION_PATCH, counts);
  const int ok = strcmp(counts, "1 2") == 0;
  free(counts);
  free(partials[0]);
  free(partials[1]);
  free(aggregate);
  free(joint_key);
  free(shares[0]);
  free(shares[1]);
  free(params);
  return ok ? 0 : 1;
}
