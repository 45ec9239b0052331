/* What the hosts of an election's steps share, for runs in which allocations fail: a scratch
 * folder for the record and the trustees' secret files, and one step run between
 * ectally_fault_mark and ectally_fault_stop of the allocation shim when it is the step under
 * test (the host's first argument), run again once when it ran out of memory there. A run in
 * which the step ran out of memory and the election still ended right ends with the
 * "Out of space" report and status 2 (step_host_finish); any other failure with status 1. */
#ifndef ECTALLY_TESTS_FAULT_STEP_HOST_H
#define ECTALLY_TESTS_FAULT_STEP_HOST_H

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "ectally_election.h"
#include "ectally_safe.h"

enum { kMostTrustees = 3 };

static const char* g_step;
static char g_folder[4096];
static char g_secrets[kMostTrustees][4096];
static int g_ran_out;
static char g_scratch[] = "/tmp/ectally-steps-XXXXXX";

/* The trustees' secret files go with the scratch folder, however the run ends. */
static void remove_scratch(void) {
  char command[4200];
  snprintf(command, sizeof command, "rm -rf '%s'", g_scratch);
  if (system(command) != 0) fputs("the scratch folder stays\n", stderr);
}

/* The step under test is `step`; the record goes to `folder`, or into the scratch folder. */
static void step_host_start(const char* step, const char* folder) {
  g_step = step;
  if (!mkdtemp(g_scratch)) exit(4);
  atexit(remove_scratch);
  if (folder)
    snprintf(g_folder, sizeof g_folder, "%s", folder);
  else
    snprintf(g_folder, sizeof g_folder, "%s/record", g_scratch);
  for (int k = 1; k <= kMostTrustees; ++k)
    snprintf(g_secrets[k - 1], sizeof g_secrets[k - 1], "%s/trustee-%d.secret", g_scratch, k);
}

static void shim_call(const char* name) {
  void (*call)(void) = (void (*)(void))dlsym(RTLD_DEFAULT, name);
  if (call) call();
}

static void fail(const char* what, ectally_status status, const ectally_error* error) {
  fprintf(stderr, "%s: status %d: %s\n", what, (int)status, error->message);
  exit(1);
}

typedef ectally_status (*StepCall)(int trustee, char** text, ectally_error* error);

/* One step: marked for the shim when it is the step under test (and `marked`), and run again
 * once when it ran out of memory there. */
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
    if ((status == ECTALLY_E_STEP || status == ECTALLY_E_INVALID) &&
        strstr(error.message, " already"))
      status = ECTALLY_OK;
  }
  if (status != ECTALLY_OK) fail(name, status, &error);
}

static char* g_line;
static ectally_status vote(int choice, char** text, ectally_error* e) {
  (void)text;
  char* code = NULL;
  ectally_free(g_line);
  g_line = NULL;
  const ectally_status status = ectally_election_vote(g_folder, choice, &g_line, &code, e);
  ectally_free(code);
  return status;
}
static ectally_status add(int k, char** text, ectally_error* e) {
  (void)k;
  return ectally_election_add(g_folder, g_line, text, e);
}

/* A voter's ballot, made and put in the box: steps "vote" and "add". */
static void cast(int choice, int marked) {
  step("vote", choice, marked, vote);
  step("add", 0, marked, add);
  ectally_free(g_line);
  g_line = NULL;
}

/* The counts the record's tally file holds ("" when none). */
static void recorded_counts(char* counts, size_t size) {
  char tally_name[4200];
  snprintf(tally_name, sizeof tally_name, "%s/tally", g_folder);
  counts[0] = '\0';
  FILE* file = fopen(tally_name, "r");
  if (!file) return;
  if (!fgets(counts, (int)size, file)) counts[0] = '\0';
  fclose(file);
}

/* The tally step of either kind of election: its counts are kept for step_host_finish. */
static char* g_counts;
static ectally_status tally(int k, char** text, ectally_error* e) {
  (void)k;
  (void)text;
  ectally_free(g_counts);
  g_counts = NULL;
  return ectally_election_tally(g_folder, &g_counts, e);
}

/* The end of a run: the counts printed, or, when the step under test ran out of memory, the
 * counts of the record checked and the "Out of space" report. */
static int step_host_finish(char* counts, const char* expected) {
  if (g_ran_out) {
    /* The counts as the record keeps them: the tally handed back none when it ran out of
     * memory after writing them. */
    char kept[64];
    char wanted[64];
    recorded_counts(kept, sizeof kept);
    snprintf(wanted, sizeof wanted, "%s\n", expected);
    if (strcmp(kept, wanted) != 0 || (counts && strcmp(counts, expected) != 0)) {
      fprintf(stderr, "wrong counts after the step was run again: %s\n", kept);
      return 1;
    }
    fputs("\nOut of space\n", stderr);
    return 2;
  }
  if (!counts || strcmp(counts, expected) != 0) {
    fprintf(stderr, "wrong counts: %s\n", counts ? counts : "none");
    return 1;
  }
  puts(counts);
  ectally_free(counts);
  return 0;
}

#endif
