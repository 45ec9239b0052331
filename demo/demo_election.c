/* A whole demo election through the public interface: 3 trustees, a few hundred voters with
 * random choices among 4 options. Prints each phase, the tally, and whether it matches the
 * choices that were made. Exit status 0 when it does.
 *   demo_election [VOTERS]   (default 300) */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "ectally.h"

enum { TRUSTEES = 3, DEFAULT_VOTERS = 300, OPTIONS = 4 };

/* Appends `piece` to the growing text `*text` of length `*length`, then the separator. */
static void append(char** text, size_t* length, const char* piece, const char* separator) {
  size_t piece_length = strlen(piece), separator_length = strlen(separator);
  char* grown = realloc(*text, *length + piece_length + separator_length + 1);
  if (grown == NULL) {
    fputs("demo: out of memory\n", stderr);
    exit(1);
  }
  memcpy(grown + *length, piece, piece_length);
  memcpy(grown + *length + piece_length, separator, separator_length + 1);
  *text = grown;
  *length += piece_length + separator_length;
}

int main(int argc, char** argv) {
  const int voters = argc > 1 ? atoi(argv[1]) : DEFAULT_VOTERS;
  if (voters <= 0) {
    fputs("usage: demo_election [VOTERS]\n", stderr);
    return 2;
  }
  unsigned seed = (unsigned)time(NULL);
  srand(seed);
  printf("Demo election: %d trustees, %d voters, %d options (choices seeded with %u)\n", TRUSTEES,
         voters, OPTIONS, seed);

  char* params = param((int32_t)seed);
  printf("1. param: g and h drawn\n   %s\n", params);

  char* secrets[TRUSTEES];
  char* public_lines = NULL;
  size_t public_length = 0;
  for (int t = 0; t < TRUSTEES; ++t) {
    char* share = keygen(params);
    size_t share_length = strlen(share);
    char* line_feed = strchr(share, '\n');
    *line_feed = '\0';
    append(&public_lines, &public_length, share, "\n");
    secrets[t] = strdup(line_feed + 1);
    memset(share, 0, share_length); /* the secret line is kept only in secrets[t] */
    free(share);
  }
  printf("2. keygen: %d trustees hold their key shares\n", TRUSTEES);

  char* joint_key = combpk(params, public_lines);
  printf("3. combpk: joint key made from the %d public lines\n", TRUSTEES);

  int expected[OPTIONS] = {0};
  char* ballots = NULL;
  size_t ballots_length = 0;
  for (int v = 0; v < voters; ++v) {
    int choice = 1 + rand() % OPTIONS;
    ++expected[choice - 1];
    char* ballot = enc(params, joint_key, choice, OPTIONS);
    append(&ballots, &ballots_length, ballot, "\n");
    free(ballot);
  }
  printf("4. enc: %d ballots cast (%zu bytes of ballots)\n", voters, ballots_length);

  char* aggregate = addec(ballots, OPTIONS);
  printf("5. addec: ballots added option by option into the aggregate\n");

  char* partials = NULL;
  size_t partials_length = 0;
  for (int t = 0; t < TRUSTEES; ++t) {
    char* partial = dec(secrets[t], aggregate);
    append(&partials, &partials_length, partial, "");
    free(partial);
  }
  printf("6. dec: %d partial decryptions published\n", TRUSTEES);

  char* counts = tally(params, aggregate, partials, OPTIONS);
  printf("7. tally: %s\n", counts);

  char expected_text[OPTIONS * 8] = "";
  for (int i = 0; i < OPTIONS; ++i) {
    char count[8];
    snprintf(count, sizeof count, i == 0 ? "%d" : " %d", expected[i]);
    strcat(expected_text, count);
  }
  int matches = strcmp(counts, expected_text) == 0;
  printf("   choices made: %s\n   the tally %s the choices\n", expected_text,
         matches ? "matches" : "DOES NOT match");

  for (int t = 0; t < TRUSTEES; ++t) {
    memset(secrets[t], 0, strlen(secrets[t]));
    free(secrets[t]);
  }
  free(params);
  free(public_lines);
  free(joint_key);
  free(ballots);
  free(aggregate);
  free(partials);
  free(counts);
  return matches ? 0 : 1;
}
