/* A small whole election through the library, for runs in which allocations fail: it prints
 * the tally and exits 0 when the tally is right, and exits 1 when any result is wrong. A
 * library error ends it through the error stop instead, with status 2; an allocation of the
 * host's own that fails ends it with status 4. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ectally.h"

enum { kHostOutOfMemory = 4 };

static char* joined(const char* a, const char* b) {
  char* both = malloc(strlen(a) + strlen(b) + 2);
  if (!both) exit(kHostOutOfMemory);
  sprintf(both, "%s %s", a, b);
  return both;
}

int main(void) {
  char* params = param(7);
  char* shares[2];
  char* secrets[2];
  for (int i = 0; i < 2; ++i) {
    shares[i] = keygen(params);
    char* line_feed = strchr(shares[i], '\n');
    if (!line_feed) return 1;
    *line_feed = '\0';
    secrets[i] = line_feed + 1;
  }
  char* lines = joined(shares[0], shares[1]);
  char* joint_key = combpk(params, lines);
  const int choices[3] = {1, 2, 2};
  char* ballots = calloc(1, 1);
  if (!ballots) exit(kHostOutOfMemory);
  for (int i = 0; i < 3; ++i) {
    char* ballot = enc(params, joint_key, choices[i], 2);
    char* more = joined(ballots, ballot);
    free(ballot);
    free(ballots);
    ballots = more;
  }
  char* aggregate = addec(ballots, 2);
  char* partial0 = dec(secrets[0], aggregate);
  char* partial1 = dec(secrets[1], aggregate);
  char* partials = joined(partial0, partial1);
  char* counts = tally(params, aggregate, partials, 2);
  const int right = strcmp(counts, "1 2") == 0;
  fputs(counts, stdout);
  free(counts);
  free(partials);
  free(partial1);
  free(partial0);
  free(aggregate);
  free(ballots);
  free(joint_key);
  free(lines);
  free(shares[1]);
  free(shares[0]);
  free(params);
  return right ? 0 : 1;
}
