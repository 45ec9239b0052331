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
#include "ectally_threshold.h"
#include "step_host.h"

enum { kTrustees = 3 };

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

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fputs("usage: threshold_election STEP [FOLDER]\n", stderr);
    return 64;
  }
  step_host_start(argv[1], argc == 3 ? argv[2] : NULL);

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
  for (size_t i = 0; i < sizeof choices / sizeof choices[0]; ++i) cast(choices[i], i == 0);
  step("close", 0, 1, close_election);
  step("decrypt", 1, 0, decrypt);
  step("decrypt", 3, 1, decrypt);
  step("tally", 0, 1, tally);
  return step_host_finish(g_counts, "2 3");
}
