/*
 * Holds the fixed texts of the command line: the full help, the version line and the short hint
 * that follows an error. usage_text and version_text only hand back a pointer and leave the
 * writing to their caller, who can then choose the stream and check whether the write succeeded.
 * print_hint writes by itself, to standard error, so that it never mixes with a result on standard
 * output. The returned pointers are to string literals: they stay valid for the whole run and must
 * not be freed or written through. Nothing here keeps state, so the functions can be called in any
 * order.
 */
#include "cli/usage.h"

#include <cstdio>

#include "ectally_version.h"

namespace ectally {

// The text is a raw string, so quotes need no escape and each line break and space is printed just
// as it stands. It begins right after the opening parenthesis, which avoids an empty first line,
// and a closing parenthesis directly followed by a double quote must not occur inside it, as that
// would end the literal. Nothing ties the text to the code it describes: the trustee steps are
// worded again in the help table of cli/trustee_command.cpp, and the exit statuses 0 to 3 of the
// election's words are constants in cli/step_words.h, so a change to either has to be repeated
// here.
const char* usage_text() {
  return R"(usage: ectally COMMAND ARGUMENT...

The public steps of an election, on texts of radix-64 integers and point token pairs:

  ectally param NUMBER
      the election parameters, two random points g and h; NUMBER is mixed into the seed
  ectally combpk PARAMS PUBLIC_LINES
      the joint key, from the parameters and the public lines of all trustees
  ectally addec BALLOTS OPTION_COUNT
      the aggregate of all ballots (or earlier aggregates), option by option
  ectally addec --threads THREADS BALLOTS OPTION_COUNT
      the same on THREADS threads, instead of as many as the processors it may use
  ectally tally PARAMS AGGREGATE PARTIALS OPTION_COUNT
      the count of each option, from the aggregate and the partial decryptions of all
      trustees
  ectally tally --bound BOUND PARAMS AGGREGATE PARTIALS OPTION_COUNT
      the same, finding every count below BOUND (1 to 2^40) instead of below 100000
  ectally verify FOLDER
      checks the whole election record in FOLDER: every proof, the joint key, that no
      ballot is there twice, the aggregate and the tally; one line per check
  ectally board FOLDER --out DIR [--unverified]
      the results page of the record in FOLDER, a static site written into DIR: the
      tally as a chart, the report of verify, a lookup of ballot codes, the record's files
  ectally audit FOLDER
      checks audited ballots, one per line of standard input (a ballot's line in the
      ballots file, one space, its audit text), under the election of FOLDER; one line
      each, naming the option the ballot opens to
  ectally manifest check FILE
      checks the election manifest in FILE: what it holds, or its first fault by its line
  ectally manifest make --label TEXT --options NAME,... [--select K|MIN-MAX] [--contest NAME]
      the canonical manifest of one contest choosing K (or MIN to MAX) of the options
  ectally manifest make --label TEXT --options NAME,... --trustees N [--threshold T]
      the same for N trustees, any T of whom decrypt (all N unless given)
  ectally manifest hash FILE --params PARAMS --nonce HEX
      the election's base hash of the manifest, the parameters and the nonce
  ectally credentials make N --params FILE --base-hash HEX --out FOLDER
      N voter credentials: each code in its own file in FOLDER (mode 0600), the sorted
      public credentials on standard output

A whole election on its record folder FOLDER, step by step (each word has its own --help):

  ectally election new FOLDER --options N [--label TEXT] [--trustees N]
      a new election of N options; with --trustees, of N trustees, every one of whom
      decrypts: a trustee's secret file lost, the election can never be counted
  ectally trustee keygen FOLDER K --secret FILE
      trustee K's proved key share; the secret line goes to the new file FILE (mode 0600)
  ectally election open FOLDER
      the joint key, every trustee's key proof checked (all N, with --trustees N); the
      ballot box opens
  ectally vote FOLDER [--out FILE]
      one ballot with its proof, the choice read from standard input; the ballot code on
      standard error
  ectally ballot-box add FOLDER [--progress] [FILE...|-]
      each ballot line checked and put in the box, one commit for the whole add; prints
      each accepted ballot's code
  ectally ballot-box find FOLDER CODE
      where the ballot of a ballot code is in the box
  ectally election close FOLDER
      refuses further ballots and writes the aggregate
  ectally trustee decrypt FOLDER K --secret FILE
      trustee K's proved partial decryption
  ectally election tally FOLDER
      the counts; the record is then complete for 'ectally verify FOLDER'
  ectally election status FOLDER
      which steps are done and what to run next

An election that any T of its N trustees decrypt: its trustees deal its key in five rounds,
commit, reveal, shares, check-shares and answer, each done by every trustee before the next;
then come the steps from 'election open':

  ectally election new FOLDER --options N --trustees N --threshold T
      the same with a trustee count and a threshold: any T of the trustees decrypt
  ectally trustee commit|reveal|shares|answer FOLDER K --secret FILE
      trustee K's round of the dealing
  ectally trustee check-shares FOLDER K --secret FILE [--complain-missing]
      the shares sent to trustee K checked, and a complaint of each that fails or is
      missing; refused while a share is missing, unless --complain-missing says the share
      round is over
  ectally election open FOLDER [--close-dealing]
      refused until every trustee's round is done, naming who is due and what to run;
      --close-dealing says the round is over and leaves out, by name, the trustees who
      have not finished. It can be counted while T qualified trustees keep their secret
      files

Secrets never go on a command line: a trustee's secret line stays in its own file, outside
the record, and a voter's choice is read from standard input.

  ectally --help | -h | help
      this text
  ectally --version
      the version

Each text argument (PARAMS, PUBLIC_LINES, BALLOTS, AGGREGATE, PARTIALS) holds one whole
artifact, its parts joined by white space. In its place may stand:
  -         the text is read from standard input (at most one "-" on a command line)
  @FILE     the text is read from the file FILE
Both are read as a stream, in constant memory, and may be mixed. The result goes to standard
output with nothing added, not even a line feed.

A count of 100000 (or BOUND) means that no count below it matched: a trustee's partial
decryption is missing or repeated, or the inputs do not belong together. tally then names
those options in a warning on standard error; the counts and the exit status 0 stay as
they are.

Warnings, one line each on standard error ("ectally: warning: ..."), of inputs that cannot
be what was meant; the result and the exit status stay as they are:
  - a number that is not a plain decimal in range (OPTION_COUNT from 1, NUMBER within 32
    bits), with the value it is read as
  - a text whose token count is no whole number of the artifacts read (exactly one
    for PARAMS and tally's AGGREGATE)
  - a token where a parity belongs that is neither 0 nor 1 (a ballot with its proof)
  - a text that names an existing file but has no "@"
  - an empty text
A wrong command line is named before the hint ("ectally: tally takes 4 arguments, 3
given"). When combpk stops on a malformed token, a line after its report names the
argument and the token.

Key generation (keygen), encryption (enc) and partial decryption (dec) as bare texts handle
secrets or a voter's choice: libectally and the Python package only offer them; the trustee
and vote words above do these steps with secret files and standard input.

Exit status:
  0  the result was written
  1  wrong command line (what is wrong, then the hint), or a FILE that cannot be read;
     nothing on standard output
  2  library error, reported on standard error (for example "Input format error")
  3  the result could not be written
  4  verify: the record does not verify (the report names each failure); audit: an
     audited ballot does not open
The election's words: 0 done, 1 wrong command line, 2 the step was refused or a line of
ballot-box add was (one line each says why), 3 the result could not be written.

See ectally(1).
)";
}

// The three pieces are joined by the compiler, which works only while ECTALLY_VERSION_STRING
// expands to a string literal; a variable or a number in its place would not compile. Were it
// "x.y", the result would be "ectally x.y" and a line feed. The line feed is part of the text, so
// a caller writes it out without adding one, and no buffer is needed to put the line together.
const char* version_text() { return "ectally " ECTALLY_VERSION_STRING "\n"; }

// Callers in cli/step_words.cpp and cli/text_sources.cpp write what is wrong first and call this
// second, so the hint reads as the line after the error. It belongs to a wrong command line only:
// refused in cli/step_words.cpp leaves it out, because there the words were understood and the
// step itself failed. fputs adds no line feed, hence the one in the text. A failed write goes
// unnoticed, and the exit status is left to the caller.
void print_hint() { std::fputs("try 'ectally --help'\n", stderr); }

}  // namespace ectally
