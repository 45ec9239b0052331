/* A small election of two trustees through the library's election steps, for runs in which
 * allocations fail:
 *   election_steps STEP [FOLDER]
 * It makes the trustees' keys, opens, takes five ballots of two options, closes, has both
 * trustees decrypt, tallies and asks for the status; it prints the counts. Only STEP (keygen,
 * open, vote, add, close, decrypt, tally or status, each once) runs between
 * ectally_fault_mark and ectally_fault_stop of the allocation shim; the rest is as in
 * tests/fault/step_host.h. With FOLDER the record is left there. */
#include "step_host.h"

enum { kTrustees = 2 };

static ectally_status keygen(int k, char** text, ectally_error* e) {
  (void)text;
  return ectally_election_keygen(g_folder, k, g_secrets[k - 1], e);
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
static ectally_status status(int k, char** text, ectally_error* e) {
  (void)k;
  return ectally_election_status(g_folder, text, e);
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fputs("usage: election_steps STEP [FOLDER]\n", stderr);
    return 64;
  }
  step_host_start(argv[1], argc == 3 ? argv[2] : NULL);
  ectally_error error;
  ectally_status made = ectally_election_new(g_folder, 2, "sweep", &error);
  if (made != ECTALLY_OK) fail("new", made, &error);
  for (int k = 1; k <= kTrustees; ++k) step("keygen", k, k == 2, keygen);
  step("open", 0, 1, open_election);
  const int choices[] = {1, 2, 2, 1, 2};
  for (size_t i = 0; i < sizeof choices / sizeof choices[0]; ++i) cast(choices[i], i == 0);
  step("close", 0, 1, close_election);
  step("decrypt", 1, 0, decrypt);
  step("decrypt", 2, 1, decrypt);
  step("tally", 0, 1, tally);
  step("status", 0, 1, status);
  return step_host_finish(g_counts, "2 3");
}
