/* A whole demo election through the public interface: 3 trustees, a few hundred voters with
 * random choices among 4 options, every step proved. Prints each phase, the tally, and whether
 * it matches the choices that were made, and writes the election record (every artifact and
 * proof, the layout of README.md) to RECORD as a version-2 record, whose proofs name its
 * election id and each trustee, and which `ectally verify RECORD` checks. Exit status
 * 0 when the tally matches.
 *   demo_election [VOTERS [RECORD]]   (default 300 voters; RECORD beside the program,
 *                                      "demo-record") */
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "ectally_proof.h"

enum { TRUSTEES = 3, DEFAULT_VOTERS = 300, OPTIONS = 4 };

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

/* Appends `piece` to the growing text `*text` of length `*length`, then the separator. */
static void append(char** text, size_t* length, const char* piece, const char* separator) {
  size_t piece_length = strlen(piece), separator_length = strlen(separator);
  char* grown = realloc(*text, *length + piece_length + separator_length + 1);
  if (grown == NULL) fail("out of memory");
  memcpy(grown + *length, piece, piece_length);
  memcpy(grown + *length + piece_length, separator, separator_length + 1);
  *text = grown;
  *length += piece_length + separator_length;
}

static char record[4096];

/* Opens the record's file `name` for writing. */
static FILE* record_file(const char* name) {
  char path[4200];
  snprintf(path, sizeof path, "%s/%s", record, name);
  FILE* file = fopen(path, "w");
  if (file == NULL) fail("cannot write the election record");
  return file;
}

/* Writes one artifact, ended by a line feed, to the record's file `name`. */
static void publish(const char* name, const char* text) {
  FILE* file = record_file(name);
  if (fprintf(file, "%s\n", text) < 0 || fclose(file) != 0) fail("cannot write the record");
}

static void publish_trustee(int trustee, const char* kind, const char* text) {
  char name[64];
  snprintf(name, sizeof name, "trustee-%d.%s", trustee, kind);
  publish(name, text);
}

int main(int argc, char** argv) {
  const int voters = argc > 1 ? atoi(argv[1]) : DEFAULT_VOTERS;
  if (voters <= 0 || argc > 3) {
    fputs("usage: demo_election [VOTERS [RECORD]]\n", stderr);
    return 2;
  }
  if (argc > 2) {
    snprintf(record, sizeof record, "%s", argv[2]);
  } else {
    const char* slash = strrchr(argv[0], '/');
    snprintf(record, sizeof record, "%.*sdemo-record", slash ? (int)(slash - argv[0] + 1) : 0,
             argv[0]);
  }
  if (mkdir(record, 0755) != 0 && errno != EEXIST) fail("cannot make the record folder");

  ectally_error error;
  unsigned seed = (unsigned)time(NULL);
  srand(seed);
  printf("Demo election: %d trustees, %d voters, %d options (choices seeded with %u)\n", TRUSTEES,
         voters, OPTIONS, seed);

  char* params = NULL;
  must(ectally_param((int32_t)seed, &params, &error), &error);
  char* election_id = NULL;
  must(ectally_election_id(&election_id, &error), &error);
  printf("1. param: g and h drawn\n   %s\n   election id %s\n", params, election_id);
  publish("version", "ectally-record-2");
  publish("election-id", election_id);
  publish("params", params);
  char count_text[16];
  snprintf(count_text, sizeof count_text, "%d", OPTIONS);
  publish("option-count", count_text);

  char* secrets[TRUSTEES];
  char* public_lines = NULL;
  size_t public_length = 0;
  char* key_proofs = NULL;
  size_t proofs_length = 0;
  for (int t = 0; t < TRUSTEES; ++t) {
    char *share = NULL, *proof = NULL;
    must(ectally_keygen_proved_v2(params, election_id, t + 1, &share, &proof, &error), &error);
    char* line_feed = strchr(share, '\n');
    *line_feed = '\0';
    append(&public_lines, &public_length, share, "\n");
    append(&key_proofs, &proofs_length, proof, "\n");
    publish_trustee(t + 1, "public", share);
    publish_trustee(t + 1, "key-proof", proof);
    secrets[t] = strdup(line_feed + 1);
    if (secrets[t] == NULL) fail("out of memory");
    *line_feed = '\n';
    ectally_free(share); /* wiped: the secret line is kept only in secrets[t] */
    ectally_free(proof);
  }
  printf("2. keygen: %d trustees hold their key shares and published their key proofs\n", TRUSTEES);

  char* joint_key = NULL;
  must(ectally_combpk_checked_v2(params, election_id, public_lines, key_proofs, &joint_key, &error),
       &error);
  publish("joint-key", joint_key);
  printf("3. combpk: joint key made from the %d public lines, every key proof checked\n", TRUSTEES);

  int expected[OPTIONS] = {0};
  char* ballots = NULL;
  size_t ballots_length = 0;
  FILE* ballot_file = record_file("ballots");
  char* first_code = NULL;
  for (int v = 0; v < voters; ++v) {
    int choice = 1 + rand() % OPTIONS;
    ++expected[choice - 1];
    char *ballot = NULL, *proof = NULL;
    must(ectally_enc_proved_v2(params, election_id, joint_key, choice, OPTIONS, &ballot, &proof,
                               &error),
         &error);
    if (first_code == NULL) must(ectally_ballot_code(ballot, proof, &first_code, &error), &error);
    append(&ballots, &ballots_length, ballot, "\n");
    if (fprintf(ballot_file, "%s %s\n", ballot, proof) < 0) fail("cannot write the record");
    ectally_free(ballot);
    ectally_free(proof);
  }
  if (fclose(ballot_file) != 0) fail("cannot write the record");
  printf("4. enc: %d ballots cast with their proofs (%zu bytes of ballots)\n", voters,
         ballots_length);
  printf("   the first voter's ballot code: %s\n", first_code);

  char* aggregate = NULL;
  must(ectally_addec(ballots, OPTIONS, &aggregate, &error), &error);
  publish("aggregate", aggregate);
  printf("5. addec: ballots added option by option into the aggregate\n");

  char* partials = NULL;
  size_t partials_length = 0;
  for (int t = 0; t < TRUSTEES; ++t) {
    char *partial = NULL, *proof = NULL;
    must(ectally_dec_proved_v2(params, election_id, joint_key, t + 1, secrets[t], aggregate,
                               OPTIONS, &partial, &proof, &error),
         &error);
    append(&partials, &partials_length, partial, "");
    publish_trustee(t + 1, "partial", partial);
    publish_trustee(t + 1, "partial-proof", proof);
    ectally_free(partial);
    ectally_free(proof);
  }
  printf("6. dec: %d partial decryptions published with their proofs\n", TRUSTEES);

  char* counts = NULL;
  must(ectally_tally(params, aggregate, partials, OPTIONS, &counts, &error), &error);
  publish("tally", counts);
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
  printf("8. the election record is in %s; check it with: ectally verify %s\n", record, record);

  for (int t = 0; t < TRUSTEES; ++t) ectally_free(secrets[t]);
  ectally_free(params);
  ectally_free(election_id);
  ectally_free(public_lines);
  ectally_free(key_proofs);
  ectally_free(joint_key);
  free(ballots);
  ectally_free(first_code);
  ectally_free(aggregate);
  free(partials);
  ectally_free(counts);
  return matches ? 0 : 1;
}
