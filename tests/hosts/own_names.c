/* A host of the safe and proving calls whose own functions take the plain operations' names
 * with other types: the headers must declare none of the plain names, or this does not
 * compile. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ectally_proof.h"
#include "ectally_safe.h"

static int param(int x) { return x + 1; }
static int keygen(int x) { return x + 2; }
static int combpk(int x) { return x + 3; }
static int enc(int x) { return x + 4; }
static int addec(int x) { return x + 5; }
static int dec(int x) { return x + 6; }
static int tally(int x) { return x + 7; }

static void must(ectally_status status, const char* what) {
  if (status != ECTALLY_OK) {
    fprintf(stderr, "%s failed with status %d\n", what, (int)status);
    exit(1);
  }
}

int main(void) {
  char *params, *public_line, *secret, *joint, *ballot, *aggregate, *partial, *counts;
  must(ectally_param(param(0), &params, NULL), "param");
  must(ectally_keygen_split(params, &public_line, &secret, NULL), "keygen");
  must(ectally_combpk(params, public_line, &joint, NULL), "combpk");
  must(ectally_enc(params, joint, 2, 2, &ballot, NULL), "enc");
  must(ectally_addec(ballot, 2, &aggregate, NULL), "addec");
  must(ectally_dec(secret, aggregate, &partial, NULL), "dec");
  must(ectally_tally(params, aggregate, partial, 2, &counts, NULL), "tally");
  const int own = param(0) + keygen(0) + combpk(0) + enc(0) + addec(0) + dec(0) + tally(0);
  printf("%s %d\n", counts, own);
  const int right = strcmp(counts, "0 1") == 0 && own == 28;
  ectally_free(counts);
  ectally_free(partial);
  ectally_free(aggregate);
  ectally_free(ballot);
  ectally_free(joint);
  ectally_free(secret);
  ectally_free(public_line);
  ectally_free(params);
  return right ? 0 : 1;
}
