/* A small election of any 2 of 3 trustees through the library, for runs in which allocations
 * fail:
 *   threshold_election STEP [FOLDER]
 * It deals the joint secret (trustee 2's share for trustee 1 withheld, so that trustee 1
 * complains of it and trustee 2 answers in clear), opens, takes five ballots of two options,
 * closes, has trustees 1 and 3 decrypt and tallies; it prints the counts. Only STEP (commit,
 * reveal, shares, check-shares, answer, open, close, decrypt or tally, each by one trustee)
 * runs between ectally_fault_mark and ectally_fault_stop of the allocation shim. When STEP
 * runs out of memory, the shim is stopped and STEP is run again: the election must then end
 * in the right counts, and the run ends with the "Out of space" report and status 2. Any
 * other failure ends it with status 1. With FOLDER the record is left there. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ectally_election.h"
#include "ectally_threshold.h"

enum { kTrustees = 3 };

static const char* g_step;
static char g_folder[4096];
static char g_secrets[kTrustees][4096];
static int g_ran_out;
static char g_scratch[] = "/tmp/ectally-threshold-XXXXXX";

/* The trustees' secret files go with the scratch folder, however the run ends. */
static void remove_scratch(void) {
  char command[4200];
  snprintf(command, sizeof command, "rm -rf '%s'", g_scratch);
  if (system(command) != 0) fputs("the scratch folder stays\n", stderr);
}

static void shim_call(const char* name) {
  void (*call)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, name);
  if (call) call();
}

static void fail(const char* what, ectally_status status, const ectally_error* error) {
  fprintf(stderr, "%s: status %d: %s\n", what, (int)status, error->message);
  exit(1);
}

/* One step: marked for the shim when it is the step under test, and run again once when it
 * ran out of memory there. */
typedef ectally_status (*StepCall)(int trustee, char** text, ectally_error* error);

static void step(const char* name, int trustee, int marked, StepCall call) {
  ectally_error error;
  char* text = NULL;
  const int under_test = marked && strcmp(name, g_step) == 0;
  if (under_test) shim_call("ectally_fault_mark");
  ectally_status status = call(trustee, &text, &error);
  if (under_test) shim_call("ectally_fault_stop");
  ectally_free(text);
  text = NULL;
  if (status == ECTALLY_E_OUT_OF_MEMORY && under_test) {
    g_ran_out = 1;
    status = call(trustee, &text, &error);
    ectally_free(text);
    /* Out of memory for the text handed back, once the step was done: run again, it says so. */
    if (status == ECTALLY_E_STEP && strstr(error.message, " already")) status = ECTALLY_OK;
  }
  if (status != ECTALLY_OK) fail(name, status, &error);
}

static ectally_status commit(int k, char** text, ectally_error* e) {
  (void)text;
  return ectally_threshold_commit(g_folder, k, g_secrets[k - 1], e);
}
static ectally_status reveal(int k, char** text, ectally_error* e) {
  (void)text;
  return ectally_threshold_reveal(g_folder, k, g_secrets[k - 1], e);
}
static ectally_status shares(int k, char** text, ectally_error* e) {
  return ectally_threshold_shares(g_folder, k, g_secrets[k - 1], text, e);
}
static ectally_status check_shares(int k, char** text, ectally_error* e) {
  return ectally_threshold_check_shares(g_folder, k, g_secrets[k - 1], 1, text, e);
}
static ectally_status answer(int k, char** text, ectally_error* e) {
  return ectally_threshold_answer(g_folder, k, g_secrets[k - 1], text, e);
}
static ectally_status open_election(int k, char** text, ectally_error* e) {
  (void)k;
  return ectally_election_open(g_folder, text, e);
}
static ectally_status close_election(int k, char** text, ectally_error* e) {
  (void)k;
  return ectally_election_close(g_folder, text, e);
}
static ectally_status decrypt(int k, char** text, ectally_error* e) {
  (void)text;
  return ectally_election_decrypt(g_folder, k, g_secrets[k - 1], e);
}

static char* g_counts;
static ectally_status tally(int k, char** text, ectally_error* e) {
  (void)k;
  (void)text;
  ectally_free(g_counts);
  g_counts = NULL;
  return ectally_election_tally(g_folder, &g_counts, e);
}

static void vote(int choice) {
  ectally_error error;
  char *line, *code, *report;
  ectally_status status = ectally_election_vote(g_folder, choice, &line, &code, &error);
  if (status != ECTALLY_OK) fail("vote", status, &error);
  status = ectally_election_add(g_folder, line, &report, &error);
  if (status != ECTALLY_OK) fail("add", status, &error);
  ectally_free(line);
  ectally_free(code);
  ectally_free(report);
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fputs("usage: threshold_election STEP [FOLDER]\n", stderr);
    return 64;
  }
  g_step = argv[1];
  if (!mkdtemp(g_scratch)) return 4;
  atexit(remove_scratch);
  if (argc == 3)
    snprintf(g_folder, sizeof g_folder, "%s", argv[2]);
  else
    snprintf(g_folder, sizeof g_folder, "%s/record", g_scratch);
  for (int k = 1; k <= kTrustees; ++k)
    snprintf(g_secrets[k - 1], sizeof g_secrets[k - 1], "%s/trustee-%d.secret", g_scratch, k);

  ectally_error error;
  ectally_status status = ectally_threshold_new(g_folder, 2, kTrustees, 2, "sweep", &error);
  if (status != ECTALLY_OK) fail("new", status, &error);
  for (int k = 1; k <= kTrustees; ++k) step("commit", k, k == 2, commit);
  for (int k = 1; k <= kTrustees; ++k) step("reveal", k, k == 2, reveal);
  for (int k = 1; k <= kTrustees; ++k) step("shares", k, k == 2, shares);
  char withheld[4200];
  snprintf(withheld, sizeof withheld, "%s/trustee-2.share-for-1", g_folder);
  if (unlink(withheld) != 0) return 1;
  for (int k = 1; k <= kTrustees; ++k) step("check-shares", k, k == 1, check_shares);
  for (int k = 1; k <= kTrustees; ++k) step("answer", k, k == 2, answer);
  step("open", 0, 1, open_election);
  const int choices[] = {1, 2, 2, 1, 2};
  for (size_t i = 0; i < sizeof choices / sizeof choices[0]; ++i) vote(choices[i]);
  step("close", 0, 1, close_election);
  step("decrypt", 1, 0, decrypt);
  step("decrypt", 3, 1, decrypt);
  step("tally", 0, 1, tally);
  if (g_ran_out) {
    /* The counts as the record keeps them: the tally handed back none when it ran out of
     * memory after writing them. */
    char tally_name[4200], counts[64] = "";
    snprintf(tally_name, sizeof tally_name, "%s/tally", g_folder);
    FILE* file = fopen(tally_name, "r");
    if (file) {
      if (!fgets(counts, sizeof counts, file)) counts[0] = '\0';
      fclose(file);
    }
    if (strcmp(counts, "2 3\n") != 0 || (g_counts && strcmp(g_counts, "2 3") != 0)) {
      fprintf(stderr, "wrong counts after the step was run again: %s\n", counts);
      return 1;
    }
    fputs("\nOut of space\n", stderr);
    return 2;
  }
  puts(g_counts);
  ectally_free(g_counts);
  return 0;
}
