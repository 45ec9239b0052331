/* A whole demo election through the public interface, step by step as an operator runs it
 * (the calls behind `ectally election`, `ectally trustee`, `ectally vote` and
 * `ectally ballot-box`): TRUSTEES trustees, VOTERS voters with random choices among OPTIONS
 * options, every step proved. Prints each step, the tally, and whether it matches the choices
 * that were made. The election record is left in RECORD, which `ectally verify RECORD` checks;
 * the trustees' secret files in RECORD-secrets. Exit status 0 when the tally matches.
 *   demo_election [VOTERS [RECORD [TRUSTEES [OPTIONS]]]]
 *   (defaults: 300 voters, RECORD "demo-record" beside the program, 3 trustees, 4 options) */
#include <dirent.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "ectally_election.h"

enum { DEFAULT_VOTERS = 300, DEFAULT_TRUSTEES = 3, DEFAULT_OPTIONS = 4, MOST_OPTIONS = 64 };

static void fail(const char* what) {
  fprintf(stderr, "demo: %s\n", what);
  exit(1);
}

/* Ends the demo when a call fails, with its message. */
static void must(ectally_status status, const ectally_error* error) {
  if (status != ECTALLY_OK) {
    fprintf(stderr, "demo: %s (%s)\n", error->message, ectally_status_text(status));
    exit(1);
  }
}

/* Empties a folder the demo made on an earlier run, so that each run is a new election. */
static void clear_folder(const char* folder) {
  DIR* listing = opendir(folder);
  if (listing == NULL) return;
  struct dirent* entry;
  while ((entry = readdir(listing)) != NULL) {
    char path[8192];
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
    unlink(path);
  }
  closedir(listing);
}

/* Prints `word` so that a shell reads it back as it is: in single quotes unless it holds only
 * characters no shell treats specially. */
static void print_shell_word(const char* word) {
  if (*word != '\0' && strspn(word,
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                              "0123456789/._-+:,@%") == strlen(word)) {
    fputs(word, stdout);
    return;
  }
  putchar('\'');
  for (; *word != '\0'; ++word) {
    if (*word == '\'')
      fputs("'\\''", stdout);
    else
      putchar(*word);
  }
  putchar('\'');
}

static int number_argument(const char* text, int most) {
  char* end = NULL;
  long value = strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 1 || value > most) return 0;
  return (int)value;
}

int main(int argc, char** argv) {
  char record[4096], secrets[4200];
  const int voters = argc > 1 ? number_argument(argv[1], 1000000) : DEFAULT_VOTERS;
  const int trustees = argc > 3 ? number_argument(argv[3], 1000) : DEFAULT_TRUSTEES;
  const int options = argc > 4 ? number_argument(argv[4], MOST_OPTIONS) : DEFAULT_OPTIONS;
  if (voters == 0 || trustees == 0 || options == 0 || argc > 5) {
    fputs("usage: demo_election [VOTERS [RECORD [TRUSTEES [OPTIONS]]]]\n", stderr);
    return 2;
  }
  if (argc > 2) {
    snprintf(record, sizeof record, "%s", argv[2]);
  } else {
    const char* slash = strrchr(argv[0], '/');
    snprintf(record, sizeof record, "%.*sdemo-record", slash ? (int)(slash - argv[0] + 1) : 0,
             argv[0]);
  }
  snprintf(secrets, sizeof secrets, "%s-secrets", record);
  if (mkdir(record, 0755) != 0 && errno != EEXIST) fail("cannot make the record folder");
  if (mkdir(secrets, 0700) != 0 && errno != EEXIST) fail("cannot make the secrets folder");
  clear_folder(record);
  clear_folder(secrets);

  ectally_error error;
  char* text = NULL;
  unsigned seed = (unsigned)time(NULL);
  srand(seed);
  printf("Demo election: %d trustees, %d voters, %d options (choices seeded with %u)\n", trustees,
         voters, options, seed);

  must(ectally_election_new(record, options, "demo", &error), &error);
  printf("1. election new: parameters g and h drawn, %d options\n", options);

  for (int t = 1; t <= trustees; ++t) {
    char secret[4300];
    snprintf(secret, sizeof secret, "%s/trustee-%d.secret", secrets, t);
    must(ectally_election_keygen(record, t, secret, &error), &error);
  }
  printf(
      "2. trustee keygen: %d trustees published their key shares and key proofs; the\n"
      "   secret lines are in %s (mode 0600)\n",
      trustees, secrets);

  must(ectally_election_open(record, &text, &error), &error);
  printf("3. election open: %s\n", text);
  ectally_free(text);

  int expected[MOST_OPTIONS] = {0};
  char* first_code = NULL;
  for (int v = 0; v < voters; ++v) {
    int choice = 1 + rand() % options;
    ++expected[choice - 1];
    char *line = NULL, *code = NULL, *report = NULL;
    must(ectally_election_vote(record, choice, &line, &code, &error), &error);
    must(ectally_election_add(record, line, &report, &error), &error);
    if (first_code == NULL) {
      first_code = code;
    } else {
      ectally_free(code);
    }
    ectally_free(line);
    ectally_free(report);
  }
  printf(
      "4. vote and ballot-box add: %d ballots cast with their proofs, each checked into the "
      "box\n   the first voter's ballot code: %s\n",
      voters, first_code);
  ectally_free(first_code);

  must(ectally_election_close(record, &text, &error), &error);
  printf("5. election close: %s\n", text);
  ectally_free(text);

  for (int t = 1; t <= trustees; ++t) {
    char secret[4300];
    snprintf(secret, sizeof secret, "%s/trustee-%d.secret", secrets, t);
    must(ectally_election_decrypt(record, t, secret, &error), &error);
  }
  printf("6. trustee decrypt: %d partial decryptions published with their proofs\n", trustees);

  char* counts = NULL;
  must(ectally_election_tally(record, &counts, &error), &error);
  printf("7. election tally: %s\n", counts);

  char expected_text[MOST_OPTIONS * 8] = "";
  for (int i = 0; i < options; ++i) {
    char count[16];
    snprintf(count, sizeof count, i == 0 ? "%d" : " %d", expected[i]);
    strcat(expected_text, count);
  }
  int matches = strcmp(counts, expected_text) == 0;
  printf("   choices made: %s\n   the tally %s the choices\n", expected_text,
         matches ? "matches" : "DOES NOT match");
  /* The ectally executable is built beside the demo program, and need not be on the PATH:
   * the command names it by the path the demo was run by. */
  char verifier[4200];
  const char* slash = strrchr(argv[0], '/');
  snprintf(verifier, sizeof verifier, "%.*sectally", slash ? (int)(slash - argv[0] + 1) : 0,
           argv[0]);
  printf("8. the election record is in %s; check it with: ", record);
  print_shell_word(verifier);
  fputs(" verify ", stdout);
  print_shell_word(record);
  putchar('\n');
  ectally_free(counts);
  return matches ? 0 : 1;
}
