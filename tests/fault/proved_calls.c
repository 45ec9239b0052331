/* The proving and verifying calls through the library, for runs in which allocations fail:
 *   proved_calls keys|ballots|partials[-v2]|code|credentials|addec-threads [THREADS]
 * (the -v2 modes prove and verify in version 2)
 * Each mode makes what its calls need with the safe calls, then proves and verifies. A proof
 * that a call handed over must hold, and the mode prints what it checked and exits 0. An
 * "out of memory" status from the library ends the run with the "Out of space" report and
 * status 2; any other status, or a proof that fails, with status 1; an allocation of the
 * host's own that fails with status 4. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ectally_credential.h"
#include "ectally_proof.h"

enum { kHostOutOfMemory = 4 };

static void must(ectally_status status, const ectally_error* error) {
  if (status == ECTALLY_OK) return;
  if (status == ECTALLY_E_OUT_OF_MEMORY) {
    fputs("\nOut of space\n", stderr);
    exit(2);
  }
  fprintf(stderr, "status %d: %s\n", (int)status, error->message);
  exit(1);
}

/* The public line of a key share: its first line. */
static char* public_line_of(const char* share) {
  const size_t size = strcspn(share, "\n");
  char* line = malloc(size + 1);
  if (!line) exit(kHostOutOfMemory);
  memcpy(line, share, size);
  line[size] = '\0';
  return line;
}

static char* joined(const char* a, const char* separator, const char* b) {
  char* both = malloc(strlen(a) + strlen(separator) + strlen(b) + 1);
  if (!both) exit(kHostOutOfMemory);
  sprintf(both, "%s%s%s", a, separator, b);
  return both;
}

/* An election of one trustee: its parameters, share and joint key. */
struct Election {
  char* params;
  char* share;
  char* joint_key;
};

static struct Election one_trustee(void) {
  ectally_error error;
  struct Election e;
  must(ectally_param(7, &e.params, &error), &error);
  must(ectally_keygen(e.params, &e.share, &error), &error);
  char* line = public_line_of(e.share);
  must(ectally_combpk(e.params, line, &e.joint_key, &error), &error);
  free(line);
  return e;
}

/* The election id of the version-2 modes. */
static const char kElectionId[] =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

static void keys(const char* id) {
  ectally_error error;
  char* params;
  must(ectally_param(7, &params, &error), &error);
  char *shares[2], *proofs[2], *lines[2];
  for (int i = 0; i < 2; ++i) {
    must(id ? ectally_keygen_proved_v2(params, id, i + 1, &shares[i], &proofs[i], &error)
            : ectally_keygen_proved(params, &shares[i], &proofs[i], &error),
         &error);
    lines[i] = public_line_of(shares[i]);
    must(id ? ectally_verify_key_v2(params, id, i + 1, lines[i], proofs[i], &error)
            : ectally_verify_key(params, lines[i], proofs[i], &error),
         &error);
  }
  char* all_lines = joined(lines[0], "\n", lines[1]);
  char* all_proofs = joined(proofs[0], "\n", proofs[1]);
  char* joint_key;
  must(id ? ectally_combpk_checked_v2(params, id, all_lines, all_proofs, &joint_key, &error)
          : ectally_combpk_checked(params, all_lines, all_proofs, &joint_key, &error),
       &error);
  char* plain;
  must(ectally_combpk(params, all_lines, &plain, &error), &error);
  if (strcmp(plain, joint_key) != 0) exit(1);
  puts("key proofs hold");
}

static void ballots(const char* id) {
  ectally_error error;
  const struct Election e = one_trustee();
  char *ballot, *proof, *code;
  must(id ? ectally_enc_proved_v2(e.params, id, e.joint_key, 2, 3, &ballot, &proof, &error)
          : ectally_enc_proved(e.params, e.joint_key, 2, 3, &ballot, &proof, &error),
       &error);
  must(id ? ectally_verify_ballot_v2(e.params, id, e.joint_key, ballot, proof, 3, &error)
          : ectally_verify_ballot(e.params, e.joint_key, ballot, proof, 3, &error),
       &error);
  must(ectally_ballot_code(ballot, proof, &code, &error), &error);
  if (strlen(code) != 64) exit(1);
  puts("ballot proof holds");
}

static void partials(const char* id) {
  ectally_error error;
  const struct Election e = one_trustee();
  char *ballot, *aggregate, *partial, *proof;
  must(ectally_enc(e.params, e.joint_key, 1, 2, &ballot, &error), &error);
  must(ectally_addec(ballot, 2, &aggregate, &error), &error);
  const char* secret = strchr(e.share, '\n') + 1;
  must(id ? ectally_dec_proved_v2(e.params, id, e.joint_key, 1, secret, aggregate, 2, &partial,
                                  &proof, &error)
          : ectally_dec_proved(e.params, e.joint_key, secret, aggregate, 2, &partial, &proof,
                               &error),
       &error);
  char* line = public_line_of(e.share);
  must(id ? ectally_verify_partial_v2(e.params, id, e.joint_key, 1, line, aggregate, partial, proof,
                                      2, &error)
          : ectally_verify_partial(e.params, e.joint_key, line, aggregate, partial, proof, 2,
                                   &error),
       &error);
  char* plain;
  must(ectally_dec(secret, aggregate, &plain, &error), &error);
  if (strcmp(plain, partial) != 0) exit(1);
  puts("partial decryption proof holds");
}

/* A fixed ballot line: its code is known. */
static void code(void) {
  ectally_error error;
  char* code;
  must(ectally_ballot_code("AAA0 0 AAAC 1", "AAAB AAAC", &code, &error), &error);
  puts(code);
}

/* The aggregate of the ballots of two options on standard input, summed on `threads`
 * threads. */
static void addec_threads(uint32_t threads) {
  size_t size = 0, room = 1 << 16;
  char* text = malloc(room);
  if (!text) exit(kHostOutOfMemory);
  for (size_t got; (got = fread(text + size, 1, room - size - 1, stdin)) > 0;) {
    size += got;
    if (size + 1 == room) {
      char* more = realloc(text, room *= 2);
      if (!more) exit(kHostOutOfMemory);
      text = more;
    }
  }
  text[size] = '\0';
  ectally_error error;
  char* aggregate;
  must(ectally_addec_threads(text, 2, threads, &aggregate, &error), &error);
  puts(aggregate);
}

/* A set of three voter credentials: three codes and three public credentials, one a line. */
static void credentials(void) {
  ectally_error error;
  char* params;
  must(ectally_param(7, &params, &error), &error);
  char* codes;
  char* list;
  must(ectally_credentials_make(params,
                                "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05",
                                3, &codes, &list, &error),
       &error);
  size_t code_lines = 0, list_lines = 0;
  for (const char* c = codes; *c; ++c) code_lines += *c == '\n';
  for (const char* c = list; *c; ++c) list_lines += *c == '\n';
  if (strlen(codes) != 3 * 35 || code_lines != 3 || list_lines != 3) exit(1);
  ectally_free(codes);
  ectally_free(list);
  ectally_free(params);
  puts("3 credentials");
}

int main(int argc, char** argv) {
  const char* mode = argc >= 2 ? argv[1] : "";
  if (strcmp(mode, "keys") == 0)
    keys(NULL);
  else if (strcmp(mode, "ballots") == 0)
    ballots(NULL);
  else if (strcmp(mode, "partials") == 0)
    partials(NULL);
  else if (strcmp(mode, "keys-v2") == 0)
    keys(kElectionId);
  else if (strcmp(mode, "ballots-v2") == 0)
    ballots(kElectionId);
  else if (strcmp(mode, "partials-v2") == 0)
    partials(kElectionId);
  else if (strcmp(mode, "code") == 0)
    code();
  else if (strcmp(mode, "credentials") == 0)
    credentials();
  else if (strcmp(mode, "addec-threads") == 0)
    addec_threads(argc == 3 ? (uint32_t)strtoul(argv[2], NULL, 10) : 4);
  else {
    fputs(
        "usage: proved_calls keys|ballots|partials[-v2]|code|credentials|addec-threads [THREADS]\n",
        stderr);
    return 64;
  }
  return 0;
}
