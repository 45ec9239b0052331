// The statuses each call of ectally's own face returns, held to what its header promises. The
// lists are read from the public headers themselves (each call's "Statuses:" and the statuses a
// header says every call may return), so the test follows the documentation a host programmer
// reads. A table of calls drives each call into each status it can return: a status that its
// header does not list fails, and so does a listed status that no row reaches, unless it is
// marked as out of reach, with the reason.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ectally_audit.h"
#include "ectally_election.h"
#include "ectally_manifest.h"
#include "ectally_proof.h"
#include "ectally_safe.h"
#include "ectally_threshold.h"
#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

namespace fs = std::filesystem;

// The headers of the own face; ectally.h is the exact face, whose calls stop instead.
constexpr const char* kHeaders[] = {"ectally_safe.h",      "ectally_proof.h",
                                    "ectally_audit.h",     "ectally_election.h",
                                    "ectally_threshold.h", "ectally_manifest.h"};
// Headers whose every call is held to a row for each status it lists; the simple safe twins
// are checked only for statuses their header does not list (tests/safe_api_test.cpp drives
// them through their failures).
const std::set<std::string> kEveryStatusReached = {"ectally_proof.h", "ectally_audit.h",
                                                   "ectally_election.h", "ectally_threshold.h",
                                                   "ectally_manifest.h"};

// The bytes are taken through istreambuf_iterator, which skips no white space, so the offsets that
// the scans below work out are true offsets into the file as read. A file that cannot be opened
// gives an empty text and no error here; documented_statuses is where an empty header is reported.
std::string header_text(const std::string& name) {
  std::ifstream file(fs::path(ECTALLY_SOURCE_DIR) / "include" / name);
  return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The words of a C text (runs of letters, digits and underscores) with where each begins: a
// plain scan, since std::regex's inlined code draws warnings from GCC 12 in the sanitizer builds.
struct Word {
  // One word of a scanned text. From words_of, `at` is the offset of the word's own first
  // character; in the lists that status_calls makes, `text` is the call's name while `at` is the
  // offset of the ECTALLY_API before it.
  std::string text;
  std::size_t at;
};

// The cast comes first because std::isalnum is undefined for a negative argument, which a plain
// char may hold for a byte above 127. With the cast such a byte is a number from 128 to 255.
bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Cuts the text into its longest runs of word characters, in the order they stand, so that
// neighbours in the result are neighbours in the text. For "int a_1;" it gives "int" at 0 and
// "a_1" at 4. Whatever lies between two words is dropped, and a caller that cares looks it up
// again by offset, as status_calls does.
std::vector<Word> words_of(const std::string& text) {
  std::vector<Word> words;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_word_char(text[i])) {
      ++i;
      continue;
    }
    // text[i] is known to be a word character here, so `end` moves at least one place past i. The
    // word is therefore never empty and the outer loop always goes forward.
    std::size_t end = i;
    while (end < text.size() && is_word_char(text[end])) ++end;
    words.push_back({text.substr(i, end - i), i});
    i = end;
  }
  return words;
}

// A word that starts with `prefix` and goes on in characters `rest` accepts only.
bool word_is(const std::string& word, const std::string& prefix, int (*rest)(int)) {
  // The `<=` turns away the bare prefix as well as shorter words: "ectally_" alone is no call
  // name, and "ECTALLY_E_" alone, as a comment might write it for the whole family, is no status.
  if (word.size() <= prefix.size() || word.compare(0, prefix.size(), prefix) != 0) return false;
  // An underscore is let through beside what `rest` accepts, so names of several parts pass, such
  // as ECTALLY_E_NULL_ARGUMENT with is_upper.
  for (std::size_t i = prefix.size(); i < word.size(); ++i)
    if (word[i] != '_' && rest(static_cast<unsigned char>(word[i])) == 0) return false;
  return true;
}

// These two wrap the character tests of <cctype> as plain functions from int to int, the pointer
// type that word_is takes. Digits are let in for the lower-case names only, for the sake of calls
// such as ectally_keygen_proved_v2.
int is_upper(int c) { return std::isupper(c); }
int is_lower_or_digit(int c) { return std::islower(c) != 0 || std::isdigit(c) != 0; }

// Goes by spelling alone: "ectally_dec" passes, but so do type names such as ectally_status and
// ectally_error. Callers therefore need a second test, either the place of the word in a
// declaration (status_calls) or whether a declared call has that name (documented_statuses).
bool is_call_name(const std::string& word) { return word_is(word, "ectally_", is_lower_or_digit); }

// Gathers the statuses a piece of comment names, each once however often it is written. ECTALLY_OK
// is compared whole because it lacks the ECTALLY_E_ that marks the others; other capital names,
// such as ECTALLY_BALLOT, match neither test and are left out.
std::set<std::string> status_names(const std::string& text) {
  std::set<std::string> names;
  for (const Word& word : words_of(text))
    if (word.text == "ECTALLY_OK" || word_is(word.text, "ECTALLY_E_", is_upper))
      names.insert(word.text);
  return names;
}

// Whether only white space stands between `from` and `to`.
bool blank_between(const std::string& text, std::size_t from, std::size_t to) {
  // An empty range counts as blank, since the loop then has nothing to refuse. Both ends are
  // offsets into `text`, with `to` itself not looked at.
  for (std::size_t i = from; i < to; ++i)
    if (std::isspace(static_cast<unsigned char>(text[i])) == 0) return false;
  return true;
}

// Each "ECTALLY_API ectally_status NAME (" of a header: NAME and where the line begins.
std::vector<Word> status_calls(const std::string& text) {
  // The declarations are found by sliding a window of three words over the header, then going back
  // to the text between them. The result keeps the order of the header, and each entry carries the
  // offset from which documented_statuses searches backwards for the call's comment.
  const std::vector<Word> words = words_of(text);
  std::vector<Word> calls;
  // Written as i + 2 < size rather than i < size - 2, because the size is unsigned: with fewer
  // than three words the subtraction would wrap to a huge number and the loop would read past the
  // end.
  for (std::size_t i = 0; i + 2 < words.size(); ++i) {
    const Word& api = words[i];
    const Word& type = words[i + 1];
    const Word& name = words[i + 2];
    if (api.text != "ECTALLY_API" || type.text != "ectally_status" || !is_call_name(name.text))
      continue;
    // Words that follow one another may still have other characters between them, since words_of
    // drops those. A star, a comma or a comment sign between two of the three words means that
    // this is not the plain declaration looked for, and the window moves on.
    if (!blank_between(text, api.at + api.text.size(), type.at) ||
        !blank_between(text, type.at + type.text.size(), name.at))
      continue;
    // The name has to be followed by an opening parenthesis, white space allowed, to count as a
    // function. The bound is tested before each character is read, so a name that ends the text is
    // merely passed over.
    std::size_t after = name.at + name.text.size();
    while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after])) != 0)
      ++after;
    if (after < text.size() && text[after] == '(') calls.push_back({name.text, api.at});
  }
  return calls;
}

// The statuses a header says every one of its calls may return, beside those each lists:
// the ECTALLY_ names of each sentence of its opening comment that speaks of every call.
std::set<std::string> every_call_statuses(const std::string& text) {
  // Only the text before the first comment end is searched. If there is no comment end, find gives
  // npos and substr then takes the whole text.
  const std::string opening = text.substr(0, text.find("*/"));
  std::set<std::string> names;
  // Cuts the opening comment into sentences, each ending at a full stop before a space or a line
  // feed. A full stop inside a name, as in "ectally_safe.h", has neither after it and does not
  // cut.
  std::size_t begin = 0;
  while (begin < opening.size()) {
    std::size_t end = opening.find(".\n", begin);
    const std::size_t stop = opening.find(". ", begin);
    // Whichever of the two endings comes first is taken. npos is the largest std::size_t, so the
    // one comparison also covers the cases where only one ending is found: a real offset is below
    // npos and wins, and npos never replaces a real offset.
    if (stop < end) end = stop;
    if (end == std::string::npos) end = opening.size();
    const std::string sentence = opening.substr(begin, end - begin);
    // The phrase has to stand in the sentence just so, in small letters and with one space, for
    // its statuses to count. Whoever rewords the opening comment of a header changes what this
    // test holds every call of that header to.
    if (sentence.find("every call") != std::string::npos)
      for (const std::string& status : status_names(sentence)) names.insert(status);
    // Steps past the full stop itself. Since `end` is never before `begin`, each turn goes forward
    // by at least one character, and the last sentence, which ends at the size of the text, ends
    // the loop.
    begin = end + 1;
  }
  return names;
}

// What the headers promise for one call. `header` serves the failure messages and also decides,
// through kEveryStatusReached, whether each listed status needs a row.
struct Documented {
  std::string header;
  std::set<std::string> statuses;  // listed by the call, or by its header for every call
};

// Every call that returns a status, with the statuses its comment lists after "Statuses:";
// "those of ectally_X" takes X's.
std::map<std::string, Documented> documented_statuses() {
  // Works in two passes. The first reads every header and notes which calls a list names; the
  // second copies the statuses of those named. The copying has to wait until all headers are read,
  // because a call may name one that is declared further down or in a header read later.
  std::map<std::string, Documented> calls;
  std::map<std::string, std::set<std::string>> borrowed;
  // What ectally_safe.h says of every call is added to the calls of the other headers too, so it
  // is worked out once before the loop. For ectally_safe.h itself the union changes nothing.
  const std::set<std::string> safe_wide = every_call_statuses(header_text("ectally_safe.h"));
  for (const char* header : kHeaders) {
    const std::string text = header_text(header);
    // An EXPECT and not an ASSERT, here and below, since this function returns a value and
    // GoogleTest's ASSERT macros can only be used in functions that return void. The scan of an
    // empty text simply finds no call.
    EXPECT_FALSE(text.empty()) << header;
    std::set<std::string> header_wide = every_call_statuses(text);
    header_wide.insert(safe_wide.begin(), safe_wide.end());
    for (const Word& call : status_calls(text)) {
      const std::string& name = call.text;
      const std::size_t at = call.at;
      // The call's comment is the nearest one that ends before its declaration, found by searching
      // backwards from ECTALLY_API, and its beginning is the nearest comment start before that
      // end. Declarations that follow one comment with no comment between them therefore all read
      // their statuses from it.
      const std::size_t comment_end = text.rfind("*/", at);
      const std::size_t comment_begin = text.rfind("/*", comment_end);
      const std::string comment = text.substr(comment_begin, comment_end - comment_begin);
      const std::size_t list = comment.find("Statuses:");
      EXPECT_NE(list, std::string::npos) << name << " lists no statuses in " << header;
      // The entry is made even when the list is missing, with the header-wide statuses alone. The
      // call then still counts as declared, and the missing list is reported once by the check
      // above instead of stopping the table at that call's first row.
      Documented& documented = calls[name];
      documented.header = header;
      documented.statuses = header_wide;
      if (list == std::string::npos) continue;
      // The list runs from "Statuses:" to the end of the comment, so a status named after that
      // word anywhere in the comment counts as promised, and one named before it does not.
      const std::string statuses = comment.substr(list);
      for (const std::string& status : status_names(statuses)) documented.statuses.insert(status);
      // Any name shaped like a call that appears in the list is noted as a lender, whatever words
      // stand around it. Names that turn out not to be calls are sorted out in the second pass.
      for (const Word& named : words_of(statuses))
        if (is_call_name(named.text)) borrowed[name].insert(named.text);
    }
  }
  // The lookup by count comes before calls[other] for a reason: indexing a std::map with an
  // unknown name would add an empty entry, and a type such as ectally_error would then pass for a
  // documented call. The call's own name is passed over because a std::set may not be given a
  // range of its own elements to insert.
  for (const auto& [name, others] : borrowed)
    for (const std::string& other : others)
      if (calls.count(other) != 0 && other != name)
        calls[name].statuses.insert(calls[other].statuses.begin(), calls[other].statuses.end());
  return calls;
}

// Turns a status value into the name the headers use, so that what a call returned and what a
// comment promises are compared as text. A status added to the library needs an entry here:
// without one, spelled() gives "status N", which no header can list, and each row that meets it
// fails.
const std::map<int, std::string>& status_spelling() {
  // Built on the first call and kept, so the reference handed out stays good for the whole run,
  // and so do the iterators that spelled() compares across two calls.
  static const std::map<int, std::string> names = {
      {ECTALLY_OK, "ECTALLY_OK"},
      {ECTALLY_E_NULL_ARGUMENT, "ECTALLY_E_NULL_ARGUMENT"},
      {ECTALLY_E_INPUT_FORMAT, "ECTALLY_E_INPUT_FORMAT"},
      {ECTALLY_E_NUMBER_TOO_BIG, "ECTALLY_E_NUMBER_TOO_BIG"},
      {ECTALLY_E_TOO_MANY_DIGITS, "ECTALLY_E_TOO_MANY_DIGITS"},
      {ECTALLY_E_OUT_OF_MEMORY, "ECTALLY_E_OUT_OF_MEMORY"},
      {ECTALLY_E_ENTROPY, "ECTALLY_E_ENTROPY"},
      {ECTALLY_E_READ, "ECTALLY_E_READ"},
      {ECTALLY_E_INFINITY, "ECTALLY_E_INFINITY"},
      {ECTALLY_E_COUNT_NOT_FOUND, "ECTALLY_E_COUNT_NOT_FOUND"},
      {ECTALLY_E_INVALID, "ECTALLY_E_INVALID"},
      {ECTALLY_E_ARGUMENT, "ECTALLY_E_ARGUMENT"},
      {ECTALLY_E_INTERNAL, "ECTALLY_E_INTERNAL"},
      {ECTALLY_E_PROOF, "ECTALLY_E_PROOF"},
      {ECTALLY_E_STEP, "ECTALLY_E_STEP"}};
  return names;
}

// Statuses listed for every call that no input of a test can bring about. Exhausted memory is
// the fault sweep's (tests/fault/malloc_sweep.py), the failing entropy source the Python
// package's (python/tests/fail_entropy.c).
const std::map<std::string, std::string> kOutOfReach = {
    {"ECTALLY_E_OUT_OF_MEMORY", "the fault sweep fails each allocation in turn"},
    {"ECTALLY_E_INTERNAL", "a fault of the library, which no input brings about"},
    {"ECTALLY_E_ENTROPY", "the entropy source fails only under python/tests/fail_entropy.c"},
    {"ECTALLY_E_INFINITY",
     "a key share, a ballot or a partial decryption made from inputs read strictly is never the "
     "point at infinity, save by a chance of one in the group's order"},
};

// The artifacts of one small election, made by the calls themselves.
struct Artifacts {
  // The names with _v2 hold what was made with the election id `id` and, for keys and partial
  // decryptions, as trustee 1; the others hold the version-1 forms. The two key pairs are
  // separate, so one serves as "another key" or "another trustee" for the other in the rows that
  // expect ECTALLY_E_PROOF.
  std::string params, id, public_line, secret, key_proof, public_v2, secret_v2, key_proof_v2;
  // other_proof is the proof of a second ballot under the same joint key, whose ballot is thrown
  // away. It is well formed and wrong only for `ballot`, which is what a row needs to reach a
  // failed proof and not a badly formed input.
  std::string joint, joint_v2, ballot, ballot_proof, other_proof, ballot_v2, ballot_proof_v2;
  // The aggregate is made from the version-1 ballot alone, and both partial decryptions are taken
  // from it. `audit` belongs to ballot_v2 and ballot_proof_v2, which came from the same call.
  std::string aggregate, partial, partial_proof, partial_v2, partial_proof_v2, audit;
};

// A key share is one text whose first line is the public part and whose remainder is the secret:
// "P\nS\n" gives "P" and "S\n", so the public part loses its line feed and the secret keeps its
// own. The cut relies on that first line feed being there; without it npos + 1 wraps to 0 and both
// parts get the whole text.
void split(const std::string& share, std::string& public_line, std::string& secret) {
  public_line = share.substr(0, share.find('\n'));
  secret = share.substr(share.find('\n') + 1);
}

// Each step feeds later ones, so the order matters: parameters, then the id, keys, joint keys,
// ballots, the aggregate and last the partial decryptions. Failures are noted with EXPECT, since
// the function returns a value, and the making goes on; the first failure reported is then the one
// to look at, as later ones may follow from it.
Artifacts make_artifacts() {
  Artifacts a;
  // The three pointers are used again by call after call. Each result has to go through take()
  // into a string before the next call writes to the same pointer, or the earlier text would be
  // lost.
  char *one = nullptr, *two = nullptr, *three = nullptr;
  ectally_error e{};
  EXPECT_EQ(ectally_param(1, &one, &e), ECTALLY_OK);
  a.params = take(one);
  EXPECT_EQ(ectally_election_id(&one, &e), ECTALLY_OK);
  a.id = take(one);
  // Points into a.params, so that string must not be assigned or changed from here to the end of
  // the function.
  const char* p = a.params.c_str();
  EXPECT_EQ(ectally_keygen_proved(p, &one, &two, &e), ECTALLY_OK);
  split(take(one), a.public_line, a.secret);
  a.key_proof = take(two);
  // Made for trustee 1 of this id. The version-2 rows that expect success pass the same number and
  // id, and those that expect a failed proof keep the key and the proof but say trustee 2.
  EXPECT_EQ(ectally_keygen_proved_v2(p, a.id.c_str(), 1, &one, &two, &e), ECTALLY_OK);
  split(take(one), a.public_v2, a.secret_v2);
  a.key_proof_v2 = take(two);
  EXPECT_EQ(ectally_combpk(p, a.public_line.c_str(), &one, &e), ECTALLY_OK);
  a.joint = take(one);
  EXPECT_EQ(ectally_combpk(p, a.public_v2.c_str(), &one, &e), ECTALLY_OK);
  a.joint_v2 = take(one);
  // Choice 1 of 2 options. The option count of 2 recurs in every later step and in the rows that
  // expect success; rows that pass 0 in its place reach ECTALLY_E_ARGUMENT.
  EXPECT_EQ(ectally_enc_proved(p, a.joint.c_str(), 1, 2, &one, &two, &e), ECTALLY_OK);
  a.ballot = take(one);
  a.ballot_proof = take(two);
  // A second ballot, this time for choice 2, made only for its proof. The ballot itself is taken
  // and dropped, which also frees the pointer `one` for the next call.
  EXPECT_EQ(ectally_enc_proved(p, a.joint.c_str(), 2, 2, &one, &two, &e), ECTALLY_OK);
  take(one);
  a.other_proof = take(two);
  // The version-2 ballot comes from the auditing call and not from plain encryption, because the
  // audit text can be had only together with the ballot it opens.
  EXPECT_EQ(ectally_enc_audited(p, a.id.c_str(), a.joint_v2.c_str(), 2, 2, &one, &two, &three, &e),
            ECTALLY_OK);
  a.ballot_v2 = take(one);
  a.ballot_proof_v2 = take(two);
  a.audit = take(three);
  // One ballot is enough for an aggregate. It holds the single vote for choice 1, encrypted under
  // `joint`, and `partial` below is made with the secret that belongs to that joint key, so the
  // three fit together for the tally row.
  EXPECT_EQ(ectally_addec(a.ballot.c_str(), 2, &one, &e), ECTALLY_OK);
  a.aggregate = take(one);
  EXPECT_EQ(ectally_dec_proved(p, a.joint.c_str(), a.secret.c_str(), a.aggregate.c_str(), 2, &one,
                               &two, &e),
            ECTALLY_OK);
  a.partial = take(one);
  a.partial_proof = take(two);
  // The aggregate was encrypted under `joint`, not under joint_v2. That does no harm here, as the
  // rows use this partial decryption only to check its proof; the tally rows take `partial`.
  EXPECT_EQ(ectally_dec_proved_v2(p, a.id.c_str(), a.joint_v2.c_str(), 1, a.secret_v2.c_str(),
                                  a.aggregate.c_str(), 2, &one, &two, &e),
            ECTALLY_OK);
  a.partial_v2 = take(one);
  a.partial_proof_v2 = take(two);
  return a;
}

// What a row's call is given: the artifacts, and a fresh folder of its own.
struct Place {
  // Held by reference, so the artifacts must outlive the place. The test makes them once before
  // its loop and all rows share them, which is why they are const: a row that needs altered input
  // makes its own copy or passes another field.
  const Artifacts& a;
  // An existing folder that belongs to this row alone. Rows may damage or delete what lies in it
  // without touching any other row, and the order of the table does not matter.
  std::string folder;
  // Only names the path and makes nothing. Until a row stages an election or creates one, the
  // folder is absent, and several rows that expect ECTALLY_E_READ rest on just that.
  std::string record() const { return folder + "/record"; }
  // The path of trustee k's secret file, with trustees counted from 1. It lies beside the record
  // folder and not in it. Any k may be asked for: a number no trustee has gives a file name that
  // is still unused.
  std::string secret(int k) const { return folder + "/secret-" + std::to_string(k); }
  // Brings an election up to the given stage in this row's folder, with the same three counts for
  // each row; "choice 9 of 2 options" and the splits at the eighth space depend on them. Rows use
  // both the returned `record` and record(), so the two have to name the same folder.
  StagedElection stage(Stage stage) const { return stage_election(folder, stage, 2, 2, 2); }
  // The option count of the record in `record`, damaged.
  void damage() const { write_file(record() + "/option-count", "two\n"); }
};

struct Row {
  // The call whose promise the row is held to, looked up by this text in the lists read from the
  // headers. Nothing ties it to what `run` does, so the two have to be kept in step by hand. They
  // can differ in form: the rows of ectally_ballot_parts_add go through
  // ectally_verify_record_shared, where a host gets to add parts.
  const char* call;
  // The status expected, which picks the row's own check. Separately from it, the status that
  // really came back is held to the header's list.
  ectally_status status;
  const char* how;
  // Sets up what it needs in the place, makes the call and returns its status. The ectally_error
  // passed in is the test's own, whose message is printed if the row fails. A std::function holds
  // it because many rows capture helpers or texts.
  std::function<ectally_status(const Place&, ectally_error*)> run;
};

// A call that hands back one text, which the row does not need.
// The results a call handed back, freed. They are taken by reference: a copy of the pointer
// could be made before the call that fills it runs, since the order in which a function's
// arguments are worked out is not fixed.
ectally_status dropped(ectally_status status, char*& text) {
  // Freed whatever the status was, so a caller must start its pointer at null: a call that fails
  // before it writes a result would otherwise leave an uninitialised pointer to be freed here.
  ectally_free(text);
  return status;
}
// The same for calls that hand back a pair, such as a ballot and its proof or a voting line and
// its code. A call with three results frees the third itself before it comes here.
ectally_status dropped(ectally_status status, char*& first, char*& second) {
  ectally_free(first);
  ectally_free(second);
  return status;
}

// Runs the dealing of a t-of-n election of two trustees, both needed, up to `rounds` of
// commit, reveal, shares and check-shares, through the C calls.
void deal(const Place& at, int rounds) {
  // The ASSERTs below can be used because this function returns void, but they leave only this
  // function. A row goes on to its own call after a failed dealing, so when both fail the
  // dealing's message is the one that tells the cause.
  ectally_error e{};
  char* text = nullptr;
  // The election is created even when `rounds` is 0, so after(0, ...) means a threshold election
  // with nothing yet dealt, not an empty folder.
  ASSERT_EQ(ectally_threshold_new(at.record().c_str(), 2, 2, 2, "", &e), ECTALLY_OK) << e.message;
  // The trustees are in the inner loop: both finish a round before either begins the next. Turned
  // round, trustee 1 would try to reveal before trustee 2 had committed. With rounds = 2 the order
  // is commit 1, commit 2, reveal 1, reveal 2.
  for (int round = 1; round <= rounds; ++round)
    for (int k = 1; k <= 2; ++k) {
      // The path and the secret's name are kept in named strings, because the pointers taken from
      // them by c_str() have to stay good through the call.
      const std::string record = at.record();
      const char* r = record.c_str();
      const std::string s = at.secret(k);
      // Rounds 1 and 2 hand back only a status; 3 and 4 also hand back a text, which is freed at
      // once. The last branch takes every number from 4 up, and 4 is the highest that the table
      // asks for.
      const ectally_status status =
          round == 1   ? ectally_threshold_commit(r, k, s.c_str(), &e)
          : round == 2 ? ectally_threshold_reveal(r, k, s.c_str(), &e)
          : round == 3
              ? dropped(ectally_threshold_shares(r, k, s.c_str(), &text, &e), text)
              : dropped(ectally_threshold_check_shares(r, k, s.c_str(), 0, &text, &e), text);
      ASSERT_EQ(status, ECTALLY_OK) << "round " << round << " trustee " << k << ": " << e.message;
    }
}

// Puts a word where the dealing wrote its threshold. The rows pass this as the `change` of
// after(), so it is applied when the dealing is done and only the call under test meets the
// damaged file.
void damage_threshold(const Place& at) { write_file(at.record() + "/threshold", "two\n"); }

// The rows for the calls that work on an election folder. The lambdas at the top wrap each call in
// a common form, and a row then stages an election, spoils one thing if it must, and makes the
// call. Rows capture the wrappers by copy with [=], because they are run long after this function
// has returned; a capture by reference would dangle.
std::vector<Row> election_rows() {
  using P = const Place&;
  using E = ectally_error*;
  // `size` is set to the true size of the options here, so the rows that use this wrapper vary
  // close_dealing alone. The row that passes no options at all has to make its call directly.
  const auto open_with = [](P at, int close_dealing, E e) {
    ectally_open_options options{sizeof(ectally_open_options), close_dealing};
    char* summary = nullptr;
    return dropped(ectally_election_open_with(at.record().c_str(), &options, &summary, e), summary);
  };
  // Serves those calls that take only the folder and hand back one text: open, close, tally and
  // status. The call is passed as a function pointer, so all of them need exactly this parameter
  // list.
  const auto text_call = [](ectally_status (*call)(const char*, char**, E), P at, E e) {
    char* text = nullptr;
    return dropped(call(at.record().c_str(), &text, e), text);
  };
  const auto vote = [](P at, int choice, E e) {
    char *line = nullptr, *code = nullptr;
    return dropped(ectally_election_vote(at.record().c_str(), choice, &line, &code, e), line, code);
  };
  // The typed bytes go in with their length and need no closing null. Their source is given as
  // "standard input"; the row with a null source makes the call itself, as this wrapper always
  // names one.
  const auto vote_typed = [](P at, const std::string& typed, E e) {
    char *line = nullptr, *code = nullptr;
    return dropped(ectally_election_vote_typed(at.record().c_str(), "standard input",
                                               reinterpret_cast<const unsigned char*>(typed.data()),
                                               typed.size(), &line, &code, e),
                   line, code);
  };
  const auto add = [](P at, const std::string& lines, E e) {
    char* report = nullptr;
    return dropped(ectally_election_add(at.record().c_str(), lines.c_str(), &report, e), report);
  };
  const auto find = [](P at, const std::string& code, E e) {
    char* where = nullptr;
    return dropped(ectally_election_find(at.record().c_str(), code.c_str(), &where, e), where);
  };
  // An audited ballot of the open election of `at`: its line, one space, its audit text.
  const auto audited_line = [](P at, int choice) {
    // The ballot has to belong to the staged election and not to the shared artifacts, so the
    // parameters, the id and the joint key are read from its record. Only the first line is kept,
    // as the files' line feed is no part of the value the C call takes.
    const auto first_line = [&](const char* name) {
      const std::string text = read_file(at.record() + "/" + name);
      return text.substr(0, text.find('\n'));
    };
    char *ballot = nullptr, *proof = nullptr, *audit = nullptr;
    // An error of its own, so that making the ballot leaves the row's error alone and that one
    // speaks only of the call under test.
    ectally_error made{};
    EXPECT_EQ(ectally_enc_audited(first_line("params").c_str(), first_line("election-id").c_str(),
                                  first_line("joint-key").c_str(), choice, 2, &ballot, &proof,
                                  &audit, &made),
              ECTALLY_OK)
        << made.message;
    // The ballot and its proof are joined by one space into the line that the box takes; the audit
    // text is given back apart from it. That lets a row pair the line of one ballot with the audit
    // text of another.
    const std::string line = take(ballot) + " " + take(proof);
    return std::make_pair(line, take(audit));
  };
  const auto audit = [](P at, const std::string& line, E e) {
    // Only there to receive the result. The rows judge the status and not which choice was found.
    int32_t choice = -1;
    return ectally_election_audit(at.record().c_str(), line.c_str(), &choice, e);
  };
  // `size` is a parameter so that one row can give a wrong one. The other fields stay the same in
  // each use, which leaves the size as the only difference between the row that succeeds and the
  // one refused with 8.
  const auto new_with = [](P at, std::size_t size, E e) {
    ectally_election_options options{size, 2, nullptr, 2, 0};
    return ectally_election_new_with(at.record().c_str(), &options, e);
  };
  // Looked up in boxes where no ballot has this code. It is a named local so that the rows which
  // capture it by copy keep their own text after this function returns.
  const std::string no_code(64, 'a');
  return {
      {"ectally_election_new", ECTALLY_OK, "a new folder",
       [](P at, E e) { return ectally_election_new(at.record().c_str(), 2, "", e); }},
      {"ectally_election_new", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) { return ectally_election_new(at.record().c_str(), 0, "", e); }},
      {"ectally_election_new", ECTALLY_E_STEP, "an election there already",
       [](P at, E e) {
         // The election is first made by staging, so that the call under test is the second one at
         // the same path and finds the folder taken.
         at.stage(Stage::kNew);
         return ectally_election_new(at.record().c_str(), 2, "", e);
       }},
      {"ectally_election_new", ECTALLY_E_READ, "a folder whose parent is missing",
       [](P at, E e) {
         // The folder "no" is never made, so the call would have to create two levels at once. The
         // row expects the failure to be told as a file error, not as a bad argument.
         return ectally_election_new((at.folder + "/no/record").c_str(), 2, "", e);
       }},
      {"ectally_election_new_with", ECTALLY_OK, "a trustee count",
       [=](P at, E e) { return new_with(at, sizeof(ectally_election_options), e); }},
      {"ectally_election_new_with", ECTALLY_E_ARGUMENT, "options of another size",
       [=](P at, E e) { return new_with(at, 8, e); }},
      {"ectally_election_new_with", ECTALLY_E_NULL_ARGUMENT, "no options",
       [](P at, E e) { return ectally_election_new_with(at.record().c_str(), nullptr, e); }},
      {"ectally_election_new_with", ECTALLY_E_STEP, "an election there already",
       [=](P at, E e) {
         at.stage(Stage::kNew);
         return new_with(at, sizeof(ectally_election_options), e);
       }},
      {"ectally_election_keygen", ECTALLY_OK, "trustee 1",
       [](P at, E e) {
         at.stage(Stage::kNew);
         return ectally_election_keygen(at.record().c_str(), 1, at.secret(1).c_str(), e);
       }},
      {"ectally_election_keygen", ECTALLY_E_ARGUMENT, "trustee 0",
       [](P at, E e) {
         at.stage(Stage::kNew);
         return ectally_election_keygen(at.record().c_str(), 0, at.secret(1).c_str(), e);
       }},
      {"ectally_election_keygen", ECTALLY_E_STEP, "trustee 1 twice",
       [](P at, E e) {
         at.stage(Stage::kKeys);
         // The path for the new secret is one not used before. The key that trustee 1 already has
         // is then the only thing in the way, and not a secret file that exists.
         return ectally_election_keygen(at.record().c_str(), 1, (at.folder + "/new").c_str(), e);
       }},
      {"ectally_election_keygen", ECTALLY_E_INVALID, "a damaged option count",
       [](P at, E e) {
         at.stage(Stage::kNew);
         // The damage comes after the staging in every row that uses it. Staging goes through the
         // library's own steps, and a spoiled option count would stop those before the call under
         // test was reached.
         at.damage();
         return ectally_election_keygen(at.record().c_str(), 1, at.secret(1).c_str(), e);
       }},
      {"ectally_election_open", ECTALLY_OK, "every key made",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         return text_call(ectally_election_open, at, e);
       }},
      {"ectally_election_open", ECTALLY_E_STEP, "no key",
       [=](P at, E e) {
         at.stage(Stage::kNew);
         return text_call(ectally_election_open, at, e);
       }},
      {"ectally_election_open", ECTALLY_E_INVALID, "a damaged option count",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         at.damage();
         return text_call(ectally_election_open, at, e);
       }},
      {"ectally_election_open", ECTALLY_E_PROOF, "trustee 2's key proof for trustee 1",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         // The file keeps its proper form, since it is a real key proof, but it proves the other
         // trustee's key. That is the difference between this row, which expects ECTALLY_E_PROOF,
         // and the damaged option count, which expects ECTALLY_E_INVALID.
         write_file(at.record() + "/trustee-1.key-proof",
                    read_file(at.record() + "/trustee-2.key-proof"));
         return text_call(ectally_election_open, at, e);
       }},
      {"ectally_election_open_with", ECTALLY_OK, "every key made",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         return open_with(at, 0, e);
       }},
      {"ectally_election_open_with", ECTALLY_E_ARGUMENT, "close_dealing 2",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         return open_with(at, 2, e);
       }},
      {"ectally_election_open_with", ECTALLY_E_NULL_ARGUMENT, "no options",
       [](P at, E e) {
         char* summary = nullptr;
         return dropped(ectally_election_open_with(at.record().c_str(), nullptr, &summary, e),
                        summary);
       }},
      {"ectally_election_open_with", ECTALLY_E_STEP, "open twice",
       [=](P at, E e) {
         // The staged election is open already, so this is the second opening. The keys and their
         // proofs are in order, and the step is all that can be refused.
         at.stage(Stage::kOpen);
         return open_with(at, 0, e);
       }},
      {"ectally_election_open_with", ECTALLY_E_INVALID, "a damaged option count",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         at.damage();
         return open_with(at, 0, e);
       }},
      {"ectally_election_open_with", ECTALLY_E_PROOF, "trustee 2's key proof for trustee 1",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         write_file(at.record() + "/trustee-1.key-proof",
                    read_file(at.record() + "/trustee-2.key-proof"));
         return open_with(at, 0, e);
       }},
      {"ectally_election_vote", ECTALLY_OK, "choice 1",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         return vote(at, 1, e);
       }},
      {"ectally_election_vote", ECTALLY_E_ARGUMENT, "choice 9 of 2 options",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         return vote(at, 9, e);
       }},
      {"ectally_election_vote", ECTALLY_E_STEP, "before open",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         return vote(at, 1, e);
       }},
      {"ectally_election_vote", ECTALLY_E_INVALID, "a damaged option count",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         at.damage();
         return vote(at, 1, e);
       }},
      {"ectally_election_vote_typed", ECTALLY_OK, "\"1\\n\" typed",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         // A line feed after the number is taken as part of typing it, while the row below shows
         // that a space before the number is not: "1\n" votes for choice 1 and " 1" is refused as
         // an argument.
         return vote_typed(at, "1\n", e);
       }},
      {"ectally_election_vote_typed", ECTALLY_E_ARGUMENT, "\" 1\" typed",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         return vote_typed(at, " 1", e);
       }},
      {"ectally_election_vote_typed", ECTALLY_E_STEP, "before open",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         return vote_typed(at, "1", e);
       }},
      {"ectally_election_vote_typed", ECTALLY_E_INVALID, "a damaged option count",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         at.damage();
         return vote_typed(at, "1", e);
       }},
      {"ectally_election_vote_typed", ECTALLY_E_NULL_ARGUMENT, "no source",
       [=](P at, E e) {
         char *line = nullptr, *code = nullptr;
         // The bytes and their length are in order here, so that the missing source is the only
         // null argument.
         const auto* typed = reinterpret_cast<const unsigned char*>("1");
         return dropped(
             ectally_election_vote_typed(at.record().c_str(), nullptr, typed, 1, &line, &code, e),
             line, code);
       }},
      {"ectally_election_add", ECTALLY_OK, "a ballot",
       [=](P at, E e) {
         const StagedElection staged = at.stage(Stage::kOpen);
         // The line is made for the staged record, whose own keys the ballot must be encrypted and
         // proved under. A ballot from the shared artifacts belongs to another election.
         return add(at, make_ballot_lines(staged.record, 1, 2, 1)[0], e);
       }},
      {"ectally_election_add", ECTALLY_E_INVALID, "a line of one token",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         return add(at, "ballot\n", e);
       }},
      {"ectally_election_add", ECTALLY_E_PROOF, "a ballot with another ballot's proof",
       [=](P at, E e) {
         const StagedElection staged = at.stage(Stage::kOpen);
         const auto lines = make_ballot_lines(staged.record, 2, 2, 1);
         // Finds the eighth space of a line, which is where the ballot of 2 options ends and its
         // proof begins. Each search starts one past the last space found. For "a b c d e f g h p
         // q" the spaces found are 1, 3, 5 and so on up to 15, so 15 is returned.
         const auto cut = [](const std::string& line) {
           std::size_t space = 0;
           for (int token = 0; token < 8; ++token) space = line.find(' ', space + 1);
           return space;
         };
         // Joins the first line's ballot to the second line's proof. The first piece stops before
         // the eighth space and the second starts with it, so the new line has exactly one space
         // at the joint and the right number of tokens, and only the proof is wrong.
         return add(at, lines[0].substr(0, cut(lines[0])) + lines[1].substr(cut(lines[1])), e);
       }},
      {"ectally_election_add", ECTALLY_E_STEP, "a closed box",
       [=](P at, E e) {
         const StagedElection staged = at.stage(Stage::kClosed);
         return add(at, staged.ballot_lines[0], e);
       }},
      {"ectally_election_close", ECTALLY_OK, "two ballots",
       [=](P at, E e) {
         at.stage(Stage::kBallots);
         return text_call(ectally_election_close, at, e);
       }},
      {"ectally_election_close", ECTALLY_E_STEP, "an empty box",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         return text_call(ectally_election_close, at, e);
       }},
      {"ectally_election_close", ECTALLY_E_INVALID, "a ballot twice in the box",
       [=](P at, E e) {
         const StagedElection staged = at.stage(Stage::kBallots);
         // Writes the box file directly, so that the call to close is what meets the repeated
         // ballot and not the call that adds one.
         write_file(staged.record + "/ballots",
                    staged.ballot_lines[0] + "\n" + staged.ballot_lines[0] + "\n");
         return text_call(ectally_election_close, at, e);
       }},
      {"ectally_election_decrypt", ECTALLY_OK, "trustee 1",
       [](P at, E e) {
         const StagedElection staged = at.stage(Stage::kClosed);
         // The secrets are held in a vector counted from 0 while the trustees are numbered from 1,
         // so secrets[0] is trustee 1's. The next row passes secrets[1] for trustee 1 on purpose.
         return ectally_election_decrypt(at.record().c_str(), 1, staged.secrets[0].c_str(), e);
       }},
      {"ectally_election_decrypt", ECTALLY_E_ARGUMENT, "trustee 2's secret for trustee 1",
       [](P at, E e) {
         const StagedElection staged = at.stage(Stage::kClosed);
         return ectally_election_decrypt(at.record().c_str(), 1, staged.secrets[1].c_str(), e);
       }},
      {"ectally_election_decrypt", ECTALLY_E_STEP, "before close",
       [](P at, E e) {
         const StagedElection staged = at.stage(Stage::kBallots);
         return ectally_election_decrypt(at.record().c_str(), 1, staged.secrets[0].c_str(), e);
       }},
      {"ectally_election_decrypt", ECTALLY_E_INVALID, "a damaged option count",
       [](P at, E e) {
         const StagedElection staged = at.stage(Stage::kClosed);
         at.damage();
         return ectally_election_decrypt(at.record().c_str(), 1, staged.secrets[0].c_str(), e);
       }},
      {"ectally_election_decrypt", ECTALLY_E_READ, "a secret file that is not there",
       [](P at, E e) {
         at.stage(Stage::kClosed);
         // The election is at the right step and only the secret's path is wrong, so the failure
         // can come from nothing but reading that file.
         return ectally_election_decrypt(at.record().c_str(), 1, (at.folder + "/gone").c_str(), e);
       }},
      {"ectally_election_tally", ECTALLY_OK, "every trustee decrypted",
       [=](P at, E e) {
         at.stage(Stage::kAllDecrypted);
         return text_call(ectally_election_tally, at, e);
       }},
      {"ectally_election_tally", ECTALLY_E_STEP, "trustee 2 not decrypted",
       [=](P at, E e) {
         at.stage(Stage::kDecrypted);
         // This stage has one decryption fewer than the row above needs: trustee 2's is still to
         // come. It is one step away from success, so the status tells of the missing decryption.
         return text_call(ectally_election_tally, at, e);
       }},
      {"ectally_election_tally", ECTALLY_E_PROOF, "trustee 2's proof for trustee 1",
       [=](P at, E e) {
         at.stage(Stage::kAllDecrypted);
         // As with the key proofs, a real proof is put in the wrong place: it has the right form
         // but belongs to trustee 2's partial decryption.
         write_file(at.record() + "/trustee-1.partial-proof",
                    read_file(at.record() + "/trustee-2.partial-proof"));
         return text_call(ectally_election_tally, at, e);
       }},
      {"ectally_election_tally", ECTALLY_E_INVALID, "a damaged option count",
       [=](P at, E e) {
         at.stage(Stage::kAllDecrypted);
         at.damage();
         return text_call(ectally_election_tally, at, e);
       }},
      {"ectally_election_find", ECTALLY_OK, "a ballot's code",
       [=](P at, E e) {
         const StagedElection staged = at.stage(Stage::kBallots);
         const std::string& line = staged.ballot_lines[0];
         // The same walk to the eighth space as in the ballot-and-proof row above. The code is
         // worked out from the two halves of a line that the box holds, the ballot before the
         // space and the proof after it.
         std::size_t space = 0;
         for (int token = 0; token < 8; ++token) space = line.find(' ', space + 1);
         char* code = nullptr;
         EXPECT_EQ(
             ectally_ballot_code(line.substr(0, space).c_str(), line.c_str() + space + 1, &code, e),
             ECTALLY_OK);
         // The code that ectally_ballot_code worked out from the line must lead back to that
         // ballot in the box, so this row also ties the two calls together.
         return find(at, take(code), e);
       }},
      {"ectally_election_find", ECTALLY_E_ARGUMENT, "the code of no ballot in the box",
       [=](P at, E e) {
         at.stage(Stage::kBallots);
         return find(at, no_code, e);
       }},
      {"ectally_election_find", ECTALLY_E_STEP, "before open",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         return find(at, no_code, e);
       }},
      {"ectally_election_find", ECTALLY_E_INVALID, "a damaged option count",
       [=](P at, E e) {
         at.stage(Stage::kBallots);
         at.damage();
         return find(at, no_code, e);
       }},
      {"ectally_election_audit", ECTALLY_OK, "an audited ballot",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         const auto [line, opening] = audited_line(at, 2);
         return audit(at, line + " " + opening, e);
       }},
      {"ectally_election_audit", ECTALLY_E_INVALID, "a ballot the box holds",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         const auto [line, opening] = audited_line(at, 1);
         // The ballot goes into the box first, and the audit is then refused though the line and
         // its audit text match: a ballot that has been cast may not be opened. add() is given the
         // line with a line feed, the audit is not.
         EXPECT_EQ(add(at, line + "\n", e), ECTALLY_OK) << e->message;
         return audit(at, line + " " + opening, e);
       }},
      {"ectally_election_audit", ECTALLY_E_PROOF, "another ballot's audit text",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         // The two ballots are made by separate calls and both hold choice 1. They differ only by
         // the fresh randomness of each encryption, so the row shows that an audit text opens one
         // ballot and not every ballot with the same choice.
         const std::string line = audited_line(at, 1).first;
         return audit(at, line + " " + audited_line(at, 1).second, e);
       }},
      {"ectally_election_audit", ECTALLY_E_STEP, "before open",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         // The text is no ballot line, yet the row expects ECTALLY_E_STEP: the state of the
         // election is looked at before the line. If that order changed in the library, this row
         // would fail.
         return audit(at, "AAAA", e);
       }},
      {"ectally_election_audit", ECTALLY_E_NULL_ARGUMENT, "no choice",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         // Here the election is not open and the line is no ballot, and still the null argument is
         // what must be reported. It comes before the other two checks.
         return ectally_election_audit(at.record().c_str(), "AAAA", nullptr, e);
       }},
      {"ectally_election_status", ECTALLY_OK, "an open election",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         return text_call(ectally_election_status, at, e);
       }},
      {"ectally_election_status", ECTALLY_E_STEP, "trustee 1's key missing",
       [=](P at, E e) {
         at.stage(Stage::kKeys);
         // Taken away after staging, so that trustee 2's key is there and trustee 1's is not, a
         // state that the staging does not make.
         fs::remove(at.record() + "/trustee-1.public");
         return text_call(ectally_election_status, at, e);
       }},
      {"ectally_election_status", ECTALLY_E_INVALID, "a damaged option count",
       [=](P at, E e) {
         at.stage(Stage::kOpen);
         at.damage();
         return text_call(ectally_election_status, at, e);
       }},
      {"ectally_election_status", ECTALLY_E_READ, "a folder that is not there",
       [=](P at, E e) { return text_call(ectally_election_status, at, e); }},
  };
}

// The rows for the dealing of a threshold election. Each is built by after(): deal some rounds,
// change something if need be, then make one call. The three builders return lambdas that hold
// their numbers by copy, so the rows can be run after this function has returned.
std::vector<Row> threshold_rows() {
  using P = const Place&;
  using E = ectally_error*;
  // `k` is the trustee the call is made for and `secret` the number of the secret file, kept apart
  // so that a row can set them at odds. Reveal with 1 and 2 hands trustee 2's secret to trustee 1;
  // the second commit, with 1 and 3, names a secret file that does not exist yet, which leaves the
  // step as what is wrong.
  const auto step = [](ectally_status (*call)(const char*, int32_t, const char*, E), int k,
                       int secret) {
    return [=](P at, E e) { return call(at.record().c_str(), k, at.secret(secret).c_str(), e); };
  };
  // `which` follows the round numbers of deal(): 3 is shares and 4 is check-shares, while 5, or
  // any other number, is the answer that comes after them. `complain` matters for 4 alone and is
  // passed as 0 elsewhere.
  const auto texted = [](int which, int k, int complain) {
    return [=](P at, E e) {
      char* text = nullptr;
      const std::string record = at.record();
      const char* r = record.c_str();
      // A trustee number outside 1 to 2 is given trustee 1's secret, a file that exists after the
      // first round. For k = 3 the call gets trustee 3 with secret-1, so the number is what it has
      // to refuse and not a missing file.
      const std::string s = at.secret(k < 1 || k > 2 ? 1 : k);
      const ectally_status status =
          which == 3   ? ectally_threshold_shares(r, k, s.c_str(), &text, e)
          : which == 4 ? ectally_threshold_check_shares(r, k, s.c_str(), complain, &text, e)
                       : ectally_threshold_answer(r, k, s.c_str(), &text, e);
      return dropped(status, text);
    };
  };
  // A row run after `rounds` of the dealing, and after `change` when there is one.
  const auto after = [](int rounds, std::function<ectally_status(P, E)> call,
                        std::function<void(P)> change = nullptr) {
    // The order is fixed: dealing, change, call. `change` is empty when a row gives none, and an
    // empty std::function tests as false. Dealing runs in the row's own folder each time, so no
    // row builds on another's dealing.
    return [=](P at, E e) {
      deal(at, rounds);
      if (change) change(at);
      return call(at, e);
    };
  };
  // Passed as a `change`, to carry a fully dealt election past its opening before the answer is
  // asked for. It returns nothing, so ASSERT may be used, and it has its own error so that the
  // row's stays untouched.
  const auto open = [](P at) {
    char* summary = nullptr;
    ectally_error e{};
    ASSERT_EQ(ectally_election_open(at.record().c_str(), &summary, &e), ECTALLY_OK) << e.message;
    ectally_free(summary);
  };
  // These two are named because several rows use them, for success, for the damaged threshold and,
  // with reveal, for doing a step twice. Where a row uses one again after a further round, only
  // the state of the election has changed.
  const auto commit = step(ectally_threshold_commit, 1, 1);
  const auto reveal = step(ectally_threshold_reveal, 1, 1);
  return {
      {"ectally_threshold_new", ECTALLY_OK, "2 of 2",
       [](P at, E e) { return ectally_threshold_new(at.record().c_str(), 2, 2, 2, "", e); }},
      {"ectally_threshold_new", ECTALLY_E_ARGUMENT, "3 of 2",
       [](P at, E e) { return ectally_threshold_new(at.record().c_str(), 2, 2, 3, "", e); }},
      {"ectally_threshold_new", ECTALLY_E_STEP, "an election there already",
       after(0,
             [](P at, E e) { return ectally_threshold_new(at.record().c_str(), 2, 2, 2, "", e); })},
      {"ectally_threshold_commit", ECTALLY_OK, "trustee 1", after(0, commit)},
      {"ectally_threshold_commit", ECTALLY_E_ARGUMENT, "trustee 3 of 2",
       after(0, step(ectally_threshold_commit, 3, 1))},
      {"ectally_threshold_commit", ECTALLY_E_STEP, "twice",
       after(1, step(ectally_threshold_commit, 1, 3))},
      {"ectally_threshold_commit", ECTALLY_E_INVALID, "a damaged threshold",
       after(0, commit, damage_threshold)},
      {"ectally_threshold_reveal", ECTALLY_OK, "trustee 1", after(1, reveal)},
      {"ectally_threshold_reveal", ECTALLY_E_ARGUMENT, "trustee 2's secret for trustee 1",
       after(1, step(ectally_threshold_reveal, 1, 2))},
      {"ectally_threshold_reveal", ECTALLY_E_STEP, "twice", after(2, reveal)},
      {"ectally_threshold_reveal", ECTALLY_E_INVALID, "a damaged threshold",
       after(1, reveal, damage_threshold)},
      {"ectally_threshold_shares", ECTALLY_OK, "trustee 1", after(2, texted(3, 1, 0))},
      {"ectally_threshold_shares", ECTALLY_E_ARGUMENT, "trustee 0", after(2, texted(3, 0, 0))},
      {"ectally_threshold_shares", ECTALLY_E_STEP, "before the reveal", after(1, texted(3, 1, 0))},
      {"ectally_threshold_shares", ECTALLY_E_INVALID, "a damaged threshold",
       after(2, texted(3, 1, 0), damage_threshold)},
      {"ectally_threshold_check_shares", ECTALLY_OK, "trustee 1", after(3, texted(4, 1, 0))},
      {"ectally_threshold_check_shares", ECTALLY_E_ARGUMENT, "complain_missing 2",
       after(3, texted(4, 1, 2))},
      {"ectally_threshold_check_shares", ECTALLY_E_STEP, "before the shares",
       after(2, texted(4, 1, 0))},
      {"ectally_threshold_check_shares", ECTALLY_E_INVALID, "a damaged threshold",
       after(3, texted(4, 1, 0), damage_threshold)},
      {"ectally_threshold_answer", ECTALLY_OK, "no complaint", after(4, texted(5, 1, 0))},
      {"ectally_threshold_answer", ECTALLY_E_ARGUMENT, "trustee 3 of 2", after(4, texted(5, 3, 0))},
      {"ectally_threshold_answer", ECTALLY_E_STEP, "after open", after(4, texted(5, 1, 0), open)},
      {"ectally_threshold_answer", ECTALLY_E_INVALID, "a damaged threshold",
       after(4, texted(5, 1, 0), damage_threshold)},
  };
}

ectally_status ballot_starts(const std::string& path, int options, std::uint64_t step,
                             ectally_error* e) {
  // The starts and the length are received and thrown away, since the rows judge the status alone.
  // The row that passes no length cannot use this wrapper and calls directly.
  char* starts = nullptr;
  std::uint64_t length = 0;
  return dropped(ectally_ballot_starts(path.c_str(), options, step, &length, &starts, e), starts);
}

// How a row's host shares out the ballots: the whole file as one part, a text that is no
// part, or not at all.
enum Sharing { kShareWhole, kShareNoPart, kShareFails };

// Carries a row's wishes into the share callback and its findings back out. `record` and `sharing`
// are set before the verification starts; `election` and `added` are filled by the callback.
// `added` starts as ECTALLY_OK and keeps that value if the callback gives up before it adds a
// part.
struct ShareContext {
  std::string record;
  Sharing sharing;
  std::string election;  // as the verifier handed it out
  ectally_status added = ECTALLY_OK;
};

ectally_status verify_range(const std::string& record, const std::string& election,
                            std::uint64_t size, ectally_error* e) {
  // Makes the same range call that the callback makes, but from outside a verification. `election`
  // must be the text a verifier handed out, which election_of_record gets; a row passes another
  // text to see it refused.
  char* part = nullptr;
  return dropped(
      ectally_verify_ballot_range(record.c_str(), election.c_str(), 0, size, 1, 1, &part, e), part);
}

// The callback that ectally_verify_record_shared runs for its host. What it returns says only
// whether the sharing itself worked: 1 for failure, which the caller is to report as
// ECTALLY_E_READ, and 0 otherwise. Whether the part was any good is left for the verifier to
// notice.
int32_t share(void* context, const char* election, uint64_t ballots_size,
              ectally_ballot_parts* parts) {
  // The cast is right only because shared() is the one place that sets this callback, and it
  // always passes the address of a ShareContext.
  auto& host = *static_cast<ShareContext*>(context);
  // Copied into a string, because the pointer is the verifier's and is used after this callback
  // has returned. The copy is made before any early return, so it is there for each kind of
  // sharing.
  host.election = election;
  if (host.sharing == kShareFails) return 1;
  // The text for kShareNoPart, replaced below when the whole file is really checked. Both cases
  // then go through the same ectally_ballot_parts_add.
  std::string text = "no part";
  if (host.sharing == kShareWhole) {
    char* part = nullptr;
    ectally_error error{};
    // One range that starts at 0 and has the full size given to the callback, so a single part
    // covers all the ballots. A failure here counts as a failed sharing and nothing is added.
    if (ectally_verify_ballot_range(host.record.c_str(), election, 0, ballots_size, 1, 1, &part,
                                    &error) != ECTALLY_OK)
      return 1;
    // Copied before it is freed, so that the real part and the false one are held in the same way.
    text = part;
    ectally_free(part);
  }
  ectally_error error{};
  // The status is kept and 0 is returned all the same. For a text that is no part, the host thus
  // claims that all went well, and the row for the verifier expects ECTALLY_E_ARGUMENT even so:
  // the refusal has to come from the library and not from the host's own word.
  host.added = ectally_ballot_parts_add(parts, text.c_str(), &error);
  return 0;
}

// Runs one shared verification and gives back two results: the verifier's status through the
// reference, and the context as the callback left it. The helpers below each pick the one they
// need.
ShareContext shared(const std::string& record, Sharing sharing, ectally_status& status,
                    ectally_error* e) {
  ShareContext host{record, sharing, "", ECTALLY_OK};
  // The sharer points at the local `host`, and the callback writes through that pointer. It is
  // used only while the verifying call below runs, and `host` is returned once that call is over.
  const ectally_ballot_sharer sharer{sizeof(ectally_ballot_sharer), share, &host};
  char* report = nullptr;
  status = dropped(ectally_verify_record_shared(record.c_str(), &sharer, &report, e), report);
  return host;
}

ectally_status verify_shared(const std::string& record, Sharing sharing, ectally_error* e) {
  ectally_status status = ECTALLY_OK;
  shared(record, sharing, status, e);
  return status;
}

// The status of the one ectally_ballot_parts_add of a row's host.
ectally_status share_status(const std::string& record, Sharing sharing, ectally_error* e) {
  // The verifier's own status is needed to make the call but is not what these rows are about, so
  // it is dropped. The error was filled by the verifier, and its status is set to that of the add,
  // so that the error agrees with what the row returns; the message is still the verifier's.
  ectally_status status = ECTALLY_OK;
  const ectally_status added = shared(record, sharing, status, e).added;
  if (e != nullptr) e->status = added;
  return added;
}

std::string election_of_record(const std::string& record) {
  // Runs a whole verification for the sake of the election text that the callback is shown. The
  // status is not looked at and no error is asked for, so a record for which the callback never
  // runs gives an empty text. The rows call it on counted elections with their ballots in place.
  ectally_status status = ECTALLY_OK;
  return shared(record, kShareWhole, status, nullptr).election;
}

// The rows for the proving, verifying and auditing calls. Most take their inputs from the shared
// artifacts and touch no folder. To reach ECTALLY_E_INVALID they spoil the form of one input; to
// reach ECTALLY_E_PROOF they keep each input well formed and pair up two that do not belong
// together.
std::vector<Row> proof_rows() {
  using P = const Place&;
  using E = ectally_error*;
  // Used in place of the election id in the version-2 rows. The rows that use it capture it by
  // copy, so each holds its own string and c_str() stays good for the call.
  const std::string bad_id(64, 'G');
  return {
      {"ectally_keygen_proved", ECTALLY_OK, "the parameters",
       [](P at, E e) {
         // The pattern of all rows with results: pointers that start at null, the call as the
         // first argument of dropped(), and the same pointers as the rest. The row keeps only the
         // status.
         char *share = nullptr, *proof = nullptr;
         return dropped(ectally_keygen_proved(at.a.params.c_str(), &share, &proof, e), share,
                        proof);
       }},
      {"ectally_keygen_proved", ECTALLY_E_INVALID, "parameters of one token",
       [](P, E e) {
         // "AAAA" is one token wherever it appears in these tables. It stands in for an input that
         // needs several, so that the call fails on the form of its input before any proof is
         // looked at.
         char *share = nullptr, *proof = nullptr;
         return dropped(ectally_keygen_proved("AAAA", &share, &proof, e), share, proof);
       }},
      {"ectally_verify_key", ECTALLY_OK, "its proof",
       [](P at, E e) {
         return ectally_verify_key(at.a.params.c_str(), at.a.public_line.c_str(),
                                   at.a.key_proof.c_str(), e);
       }},
      {"ectally_verify_key", ECTALLY_E_INVALID, "a public line of one token",
       [](P at, E e) {
         return ectally_verify_key(at.a.params.c_str(), "AAAA", at.a.key_proof.c_str(), e);
       }},
      {"ectally_verify_key", ECTALLY_E_PROOF, "another key's proof",
       [](P at, E e) {
         // key_proof_v2 belongs to the other key pair, so it has a proof's form and fails only
         // when it is checked against this public line.
         return ectally_verify_key(at.a.params.c_str(), at.a.public_line.c_str(),
                                   at.a.key_proof_v2.c_str(), e);
       }},
      {"ectally_combpk_checked", ECTALLY_OK, "one trustee",
       [](P at, E e) {
         char* joint = nullptr;
         return dropped(ectally_combpk_checked(at.a.params.c_str(), at.a.public_line.c_str(),
                                               at.a.key_proof.c_str(), &joint, e),
                        joint);
       }},
      {"ectally_combpk_checked", ECTALLY_E_INVALID, "a public line of one token",
       [](P at, E e) {
         char* joint = nullptr;
         return dropped(
             ectally_combpk_checked(at.a.params.c_str(), "AAAA", at.a.key_proof.c_str(), &joint, e),
             joint);
       }},
      {"ectally_combpk_checked", ECTALLY_E_PROOF, "another key's proof",
       [](P at, E e) {
         // The same mismatch as for ectally_verify_key. Combining has to refuse a key whose proof
         // does not hold, not merely leave it out, so the status is that of the proof.
         char* joint = nullptr;
         return dropped(ectally_combpk_checked(at.a.params.c_str(), at.a.public_line.c_str(),
                                               at.a.key_proof_v2.c_str(), &joint, e),
                        joint);
       }},
      {"ectally_enc_proved", ECTALLY_OK, "choice 1",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         return dropped(
             ectally_enc_proved(at.a.params.c_str(), at.a.joint.c_str(), 1, 2, &ballot, &proof, e),
             ballot, proof);
       }},
      {"ectally_enc_proved", ECTALLY_E_INVALID, "a joint key of one token",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         return dropped(ectally_enc_proved(at.a.params.c_str(), "AAAA", 1, 2, &ballot, &proof, e),
                        ballot, proof);
       }},
      {"ectally_enc_proved", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         return dropped(
             ectally_enc_proved(at.a.params.c_str(), at.a.joint.c_str(), 1, 0, &ballot, &proof, e),
             ballot, proof);
       }},
      {"ectally_verify_ballot", ECTALLY_OK, "its proof",
       [](P at, E e) {
         return ectally_verify_ballot(at.a.params.c_str(), at.a.joint.c_str(), at.a.ballot.c_str(),
                                      at.a.ballot_proof.c_str(), 2, e);
       }},
      {"ectally_verify_ballot", ECTALLY_E_INVALID, "a ballot of one token",
       [](P at, E e) {
         return ectally_verify_ballot(at.a.params.c_str(), at.a.joint.c_str(), "AAAA",
                                      at.a.ballot_proof.c_str(), 2, e);
       }},
      {"ectally_verify_ballot", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         return ectally_verify_ballot(at.a.params.c_str(), at.a.joint.c_str(), at.a.ballot.c_str(),
                                      at.a.ballot_proof.c_str(), 0, e);
       }},
      {"ectally_verify_ballot", ECTALLY_E_PROOF, "another ballot's proof",
       [](P at, E e) {
         // Both ballots were made under this joint key with the same option count, so nothing but
         // the tie between a proof and its own ballot is left to fail.
         return ectally_verify_ballot(at.a.params.c_str(), at.a.joint.c_str(), at.a.ballot.c_str(),
                                      at.a.other_proof.c_str(), 2, e);
       }},
      {"ectally_dec_proved", ECTALLY_OK, "the aggregate",
       [](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         return dropped(
             ectally_dec_proved(at.a.params.c_str(), at.a.joint.c_str(), at.a.secret.c_str(),
                                at.a.aggregate.c_str(), 2, &partial, &proof, e),
             partial, proof);
       }},
      {"ectally_dec_proved", ECTALLY_E_INVALID, "an aggregate of one token",
       [](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         return dropped(ectally_dec_proved(at.a.params.c_str(), at.a.joint.c_str(),
                                           at.a.secret.c_str(), "AAAA", 2, &partial, &proof, e),
                        partial, proof);
       }},
      {"ectally_dec_proved", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         return dropped(
             ectally_dec_proved(at.a.params.c_str(), at.a.joint.c_str(), at.a.secret.c_str(),
                                at.a.aggregate.c_str(), 0, &partial, &proof, e),
             partial, proof);
       }},
      {"ectally_verify_partial", ECTALLY_OK, "its proof",
       [](P at, E e) {
         return ectally_verify_partial(at.a.params.c_str(), at.a.joint.c_str(),
                                       at.a.public_line.c_str(), at.a.aggregate.c_str(),
                                       at.a.partial.c_str(), at.a.partial_proof.c_str(), 2, e);
       }},
      {"ectally_verify_partial", ECTALLY_E_INVALID, "a partial decryption of one token",
       [](P at, E e) {
         return ectally_verify_partial(at.a.params.c_str(), at.a.joint.c_str(),
                                       at.a.public_line.c_str(), at.a.aggregate.c_str(), "AAAA",
                                       at.a.partial_proof.c_str(), 2, e);
       }},
      {"ectally_verify_partial", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         return ectally_verify_partial(at.a.params.c_str(), at.a.joint.c_str(),
                                       at.a.public_line.c_str(), at.a.aggregate.c_str(),
                                       at.a.partial.c_str(), at.a.partial_proof.c_str(), 0, e);
       }},
      {"ectally_verify_partial", ECTALLY_E_PROOF, "another trustee's key",
       [](P at, E e) {
         // The partial decryption and its proof are sound for public_line. With the other pair's
         // public key put in its place, the proof no longer speaks of the key that it is checked
         // against.
         return ectally_verify_partial(at.a.params.c_str(), at.a.joint.c_str(),
                                       at.a.public_v2.c_str(), at.a.aggregate.c_str(),
                                       at.a.partial.c_str(), at.a.partial_proof.c_str(), 2, e);
       }},
      {"ectally_election_id", ECTALLY_OK, "a fresh id",
       [](P, E e) {
         char* id = nullptr;
         return dropped(ectally_election_id(&id, e), id);
       }},
      {"ectally_keygen_proved_v2", ECTALLY_OK, "trustee 1",
       [](P at, E e) {
         char *share = nullptr, *proof = nullptr;
         return dropped(
             ectally_keygen_proved_v2(at.a.params.c_str(), at.a.id.c_str(), 1, &share, &proof, e),
             share, proof);
       }},
      {"ectally_keygen_proved_v2", ECTALLY_E_INVALID, "an id of capitals",
       [=](P at, E e) {
         char *share = nullptr, *proof = nullptr;
         return dropped(
             ectally_keygen_proved_v2(at.a.params.c_str(), bad_id.c_str(), 1, &share, &proof, e),
             share, proof);
       }},
      {"ectally_keygen_proved_v2", ECTALLY_E_ARGUMENT, "trustee 0",
       [](P at, E e) {
         char *share = nullptr, *proof = nullptr;
         return dropped(
             ectally_keygen_proved_v2(at.a.params.c_str(), at.a.id.c_str(), 0, &share, &proof, e),
             share, proof);
       }},
      {"ectally_verify_key_v2", ECTALLY_OK, "its proof",
       [](P at, E e) {
         return ectally_verify_key_v2(at.a.params.c_str(), at.a.id.c_str(), 1,
                                      at.a.public_v2.c_str(), at.a.key_proof_v2.c_str(), e);
       }},
      {"ectally_verify_key_v2", ECTALLY_E_INVALID, "an id of capitals",
       [=](P at, E e) {
         return ectally_verify_key_v2(at.a.params.c_str(), bad_id.c_str(), 1,
                                      at.a.public_v2.c_str(), at.a.key_proof_v2.c_str(), e);
       }},
      {"ectally_verify_key_v2", ECTALLY_E_ARGUMENT, "trustee 0",
       [](P at, E e) {
         return ectally_verify_key_v2(at.a.params.c_str(), at.a.id.c_str(), 0,
                                      at.a.public_v2.c_str(), at.a.key_proof_v2.c_str(), e);
       }},
      {"ectally_verify_key_v2", ECTALLY_E_PROOF, "trustee 1's proof as trustee 2's",
       [](P at, E e) {
         // The id, the key and the proof are those of the row that succeeds, and only the trustee
         // number is 2 instead of 1. The row holds the library to tying a proof to its trustee.
         return ectally_verify_key_v2(at.a.params.c_str(), at.a.id.c_str(), 2,
                                      at.a.public_v2.c_str(), at.a.key_proof_v2.c_str(), e);
       }},
      {"ectally_combpk_checked_v2", ECTALLY_OK, "one trustee",
       [](P at, E e) {
         char* joint = nullptr;
         return dropped(
             ectally_combpk_checked_v2(at.a.params.c_str(), at.a.id.c_str(), at.a.public_v2.c_str(),
                                       at.a.key_proof_v2.c_str(), &joint, e),
             joint);
       }},
      {"ectally_combpk_checked_v2", ECTALLY_E_INVALID, "an id of capitals",
       [=](P at, E e) {
         char* joint = nullptr;
         return dropped(
             ectally_combpk_checked_v2(at.a.params.c_str(), bad_id.c_str(), at.a.public_v2.c_str(),
                                       at.a.key_proof_v2.c_str(), &joint, e),
             joint);
       }},
      {"ectally_combpk_checked_v2", ECTALLY_E_PROOF, "a version-1 proof",
       [](P at, E e) {
         // The key and its proof fit each other, but under version 1, with no election id. Read
         // with an id, the proof must fail as a proof and not as a badly formed text.
         char* joint = nullptr;
         return dropped(
             ectally_combpk_checked_v2(at.a.params.c_str(), at.a.id.c_str(),
                                       at.a.public_line.c_str(), at.a.key_proof.c_str(), &joint, e),
             joint);
       }},
      {"ectally_enc_proved_v2", ECTALLY_OK, "choice 1",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         return dropped(ectally_enc_proved_v2(at.a.params.c_str(), at.a.id.c_str(),
                                              at.a.joint_v2.c_str(), 1, 2, &ballot, &proof, e),
                        ballot, proof);
       }},
      {"ectally_enc_proved_v2", ECTALLY_E_INVALID, "an id of capitals",
       [=](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         return dropped(ectally_enc_proved_v2(at.a.params.c_str(), bad_id.c_str(),
                                              at.a.joint_v2.c_str(), 1, 2, &ballot, &proof, e),
                        ballot, proof);
       }},
      {"ectally_enc_proved_v2", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         return dropped(ectally_enc_proved_v2(at.a.params.c_str(), at.a.id.c_str(),
                                              at.a.joint_v2.c_str(), 1, 0, &ballot, &proof, e),
                        ballot, proof);
       }},
      {"ectally_verify_ballot_v2", ECTALLY_OK, "its proof",
       [](P at, E e) {
         return ectally_verify_ballot_v2(at.a.params.c_str(), at.a.id.c_str(),
                                         at.a.joint_v2.c_str(), at.a.ballot_v2.c_str(),
                                         at.a.ballot_proof_v2.c_str(), 2, e);
       }},
      {"ectally_verify_ballot_v2", ECTALLY_E_INVALID, "an id of capitals",
       [=](P at, E e) {
         return ectally_verify_ballot_v2(at.a.params.c_str(), bad_id.c_str(), at.a.joint_v2.c_str(),
                                         at.a.ballot_v2.c_str(), at.a.ballot_proof_v2.c_str(), 2,
                                         e);
       }},
      {"ectally_verify_ballot_v2", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         return ectally_verify_ballot_v2(at.a.params.c_str(), at.a.id.c_str(),
                                         at.a.joint_v2.c_str(), at.a.ballot_v2.c_str(),
                                         at.a.ballot_proof_v2.c_str(), 0, e);
       }},
      {"ectally_verify_ballot_v2", ECTALLY_E_PROOF, "under another joint key",
       [](P at, E e) {
         // The ballot was made under joint_v2. The version-1 joint key is a proper key of the same
         // form, so only the proof can tell that it is the wrong one.
         return ectally_verify_ballot_v2(at.a.params.c_str(), at.a.id.c_str(), at.a.joint.c_str(),
                                         at.a.ballot_v2.c_str(), at.a.ballot_proof_v2.c_str(), 2,
                                         e);
       }},
      {"ectally_dec_proved_v2", ECTALLY_OK, "trustee 1",
       [](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         return dropped(ectally_dec_proved_v2(at.a.params.c_str(), at.a.id.c_str(),
                                              at.a.joint_v2.c_str(), 1, at.a.secret_v2.c_str(),
                                              at.a.aggregate.c_str(), 2, &partial, &proof, e),
                        partial, proof);
       }},
      {"ectally_dec_proved_v2", ECTALLY_E_INVALID, "an id of capitals",
       [=](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         return dropped(ectally_dec_proved_v2(at.a.params.c_str(), bad_id.c_str(),
                                              at.a.joint_v2.c_str(), 1, at.a.secret_v2.c_str(),
                                              at.a.aggregate.c_str(), 2, &partial, &proof, e),
                        partial, proof);
       }},
      {"ectally_dec_proved_v2", ECTALLY_E_ARGUMENT, "trustee 0",
       [](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         return dropped(ectally_dec_proved_v2(at.a.params.c_str(), at.a.id.c_str(),
                                              at.a.joint_v2.c_str(), 0, at.a.secret_v2.c_str(),
                                              at.a.aggregate.c_str(), 2, &partial, &proof, e),
                        partial, proof);
       }},
      {"ectally_verify_partial_v2", ECTALLY_OK, "its proof",
       [](P at, E e) {
         return ectally_verify_partial_v2(
             at.a.params.c_str(), at.a.id.c_str(), at.a.joint_v2.c_str(), 1, at.a.public_v2.c_str(),
             at.a.aggregate.c_str(), at.a.partial_v2.c_str(), at.a.partial_proof_v2.c_str(), 2, e);
       }},
      {"ectally_verify_partial_v2", ECTALLY_E_INVALID, "an id of capitals",
       [=](P at, E e) {
         return ectally_verify_partial_v2(
             at.a.params.c_str(), bad_id.c_str(), at.a.joint_v2.c_str(), 1, at.a.public_v2.c_str(),
             at.a.aggregate.c_str(), at.a.partial_v2.c_str(), at.a.partial_proof_v2.c_str(), 2, e);
       }},
      {"ectally_verify_partial_v2", ECTALLY_E_ARGUMENT, "trustee 0",
       [](P at, E e) {
         return ectally_verify_partial_v2(
             at.a.params.c_str(), at.a.id.c_str(), at.a.joint_v2.c_str(), 0, at.a.public_v2.c_str(),
             at.a.aggregate.c_str(), at.a.partial_v2.c_str(), at.a.partial_proof_v2.c_str(), 2, e);
       }},
      {"ectally_verify_partial_v2", ECTALLY_E_PROOF, "trustee 1's proof as trustee 2's",
       [](P at, E e) {
         return ectally_verify_partial_v2(
             at.a.params.c_str(), at.a.id.c_str(), at.a.joint_v2.c_str(), 2, at.a.public_v2.c_str(),
             at.a.aggregate.c_str(), at.a.partial_v2.c_str(), at.a.partial_proof_v2.c_str(), 2, e);
       }},
      {"ectally_ballot_code", ECTALLY_OK, "a ballot and its proof",
       [](P at, E e) {
         char* code = nullptr;
         return dropped(
             ectally_ballot_code(at.a.ballot.c_str(), at.a.ballot_proof.c_str(), &code, e), code);
       }},
      {"ectally_verify_record", ECTALLY_OK, "a counted election",
       [](P at, E e) {
         at.stage(Stage::kCounted);
         char* report = nullptr;
         return dropped(ectally_verify_record(at.record().c_str(), 1, &report, e), report);
       }},
      {"ectally_verify_record", ECTALLY_E_PROOF, "an election not counted",
       [](P at, E e) {
         // The box is closed but nobody has decrypted. For the verifier this is a record that does
         // not hold up, ECTALLY_E_PROOF, where the calls that carry an election forward would
         // speak of a step.
         at.stage(Stage::kClosed);
         char* report = nullptr;
         return dropped(ectally_verify_record(at.record().c_str(), 1, &report, e), report);
       }},
      {"ectally_verify_record", ECTALLY_E_ARGUMENT, "a thread count of -1",
       [](P at, E e) {
         // The folder exists here, though it holds no record, so the thread count has to be judged
         // before the record is read for this status to come out.
         char* report = nullptr;
         return dropped(ectally_verify_record(at.folder.c_str(), -1, &report, e), report);
       }},
      {"ectally_verify_record", ECTALLY_E_READ, "a folder that is not there",
       [](P at, E e) {
         // Nothing was staged, so the record's path names no folder.
         char* report = nullptr;
         return dropped(ectally_verify_record(at.record().c_str(), 1, &report, e), report);
       }},
      {"ectally_ballot_starts", ECTALLY_OK, "a file of two ballots",
       [](P at, E e) {
         // The same ballot stands twice in the file, without proofs. Finding where lines begin
         // does not depend on the ballots being different, so one artifact is enough for a file of
         // two lines.
         write_file(at.folder + "/ballots.txt", at.a.ballot + "\n" + at.a.ballot + "\n");
         return ballot_starts(at.folder + "/ballots.txt", 2, 1, e);
       }},
      {"ectally_ballot_starts", ECTALLY_E_ARGUMENT, "a step of 0",
       [](P at, E e) {
         // The file is there and its ballot is sound, so the step of 0 is the only thing left to
         // refuse.
         write_file(at.folder + "/ballots.txt", at.a.ballot);
         return ballot_starts(at.folder + "/ballots.txt", 2, 0, e);
       }},
      {"ectally_ballot_starts", ECTALLY_E_READ, "a file that is not there",
       [](P at, E e) { return ballot_starts(at.folder + "/ballots.txt", 2, 1, e); }},
      {"ectally_ballot_starts", ECTALLY_E_NULL_ARGUMENT, "no length",
       [](P at, E e) {
         char* starts = nullptr;
         return dropped(ectally_ballot_starts(at.folder.c_str(), 2, 1, nullptr, &starts, e),
                        starts);
       }},
      {"ectally_ballot_line_tokens", ECTALLY_OK, "2 options, version 2",
       [](P, E e) {
         std::uint64_t ballot = 0, proof = 0;
         return ectally_ballot_line_tokens(2, 2, &ballot, &proof, e);
       }},
      {"ectally_ballot_line_tokens", ECTALLY_E_ARGUMENT, "version 3",
       [](P, E e) {
         std::uint64_t ballot = 0, proof = 0;
         return ectally_ballot_line_tokens(2, 3, &ballot, &proof, e);
       }},
      {"ectally_ballot_line_tokens", ECTALLY_E_NULL_ARGUMENT, "no proof_tokens",
       [](P, E e) {
         std::uint64_t ballot = 0;
         return ectally_ballot_line_tokens(2, 2, &ballot, nullptr, e);
       }},
      {"ectally_verify_record_shared", ECTALLY_OK, "a counted election",
       [](P at, E e) {
         at.stage(Stage::kCounted);
         return verify_shared(at.record(), kShareWhole, e);
       }},
      {"ectally_verify_record_shared", ECTALLY_E_PROOF, "an election not counted",
       [](P at, E e) {
         at.stage(Stage::kClosed);
         return verify_shared(at.record(), kShareWhole, e);
       }},
      {"ectally_verify_record_shared", ECTALLY_E_ARGUMENT, "a part that is not one",
       [](P at, E e) {
         at.stage(Stage::kCounted);
         return verify_shared(at.record(), kShareNoPart, e);
       }},
      {"ectally_verify_record_shared", ECTALLY_E_READ, "a sharing that fails",
       [](P at, E e) {
         // The callback returns 1 without adding a part. The record itself is good, so the status
         // can only come from the failed sharing.
         at.stage(Stage::kCounted);
         return verify_shared(at.record(), kShareFails, e);
       }},
      {"ectally_verify_record_shared", ECTALLY_E_NULL_ARGUMENT, "no sharer",
       [](P at, E e) {
         char* report = nullptr;
         return dropped(ectally_verify_record_shared(at.record().c_str(), nullptr, &report, e),
                        report);
       }},
      {"ectally_ballot_parts_add", ECTALLY_OK, "the part of the whole file",
       [](P at, E e) {
         at.stage(Stage::kCounted);
         return share_status(at.record(), kShareWhole, e);
       }},
      {"ectally_ballot_parts_add", ECTALLY_E_ARGUMENT, "a part that is not one",
       [](P at, E e) {
         // The same run as the verifier's row for a part that is not one, but here the status
         // judged is the one the add returned inside the callback.
         at.stage(Stage::kCounted);
         return share_status(at.record(), kShareNoPart, e);
       }},
      {"ectally_ballot_parts_add", ECTALLY_E_NULL_ARGUMENT, "no parts",
       [](P, E e) { return ectally_ballot_parts_add(nullptr, "", e); }},
      {"ectally_verify_ballot_range", ECTALLY_OK, "the whole file",
       [](P at, E e) {
         at.stage(Stage::kCounted);
         // A range can be checked only with an election text that a verifier made for this record,
         // so a first verification is run to get it.
         return verify_range(at.record(), election_of_record(at.record()), 0, e);
       }},
      {"ectally_verify_ballot_range", ECTALLY_E_ARGUMENT, "an election that is not one",
       [](P at, E e) {
         at.stage(Stage::kCounted);
         return verify_range(at.record(), "two", 0, e);
       }},
      {"ectally_verify_ballot_range", ECTALLY_E_READ, "a record without its ballots",
       [](P at, E e) {
         at.stage(Stage::kCounted);
         // The election text has to be fetched before the ballots are removed, as the verification
         // that yields it needs them. The range check then has a good election text and no file to
         // read.
         const std::string election = election_of_record(at.record());
         fs::remove(at.record() + "/ballots");
         return verify_range(at.record(), election, 0, e);
       }},
      {"ectally_verify_ballot_range", ECTALLY_E_NULL_ARGUMENT, "no election",
       [](P at, E e) {
         char* part = nullptr;
         return dropped(
             ectally_verify_ballot_range(at.record().c_str(), nullptr, 0, 0, 1, 1, &part, e), part);
       }},
      {"ectally_enc_audited", ECTALLY_OK, "choice 1",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr, *audit = nullptr;
         const ectally_status status =
             ectally_enc_audited(at.a.params.c_str(), at.a.id.c_str(), at.a.joint_v2.c_str(), 1, 2,
                                 &ballot, &proof, &audit, e);
         // There are three results and dropped() takes two, so the audit text is freed on its own.
         // The call has been made in a statement before this, so the pointer already has its final
         // value.
         ectally_free(audit);
         return dropped(status, ballot, proof);
       }},
      {"ectally_enc_audited", ECTALLY_E_INVALID, "an id of capitals",
       [=](P at, E e) {
         char *ballot = nullptr, *proof = nullptr, *audit = nullptr;
         const ectally_status status =
             ectally_enc_audited(at.a.params.c_str(), bad_id.c_str(), at.a.joint_v2.c_str(), 1, 2,
                                 &ballot, &proof, &audit, e);
         ectally_free(audit);
         return dropped(status, ballot, proof);
       }},
      {"ectally_enc_audited", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr, *audit = nullptr;
         const ectally_status status =
             ectally_enc_audited(at.a.params.c_str(), at.a.id.c_str(), at.a.joint_v2.c_str(), 1, 0,
                                 &ballot, &proof, &audit, e);
         ectally_free(audit);
         return dropped(status, ballot, proof);
       }},
      {"ectally_audit_ballot", ECTALLY_OK, "its audit text",
       [](P at, E e) {
         int32_t choice = 0;
         // The audit call takes the ballot and its proof as one line, joined by a single space,
         // the same form that the ballot box uses.
         const std::string line = at.a.ballot_v2 + " " + at.a.ballot_proof_v2;
         return ectally_audit_ballot(at.a.params.c_str(), at.a.id.c_str(), at.a.joint_v2.c_str(),
                                     line.c_str(), at.a.audit.c_str(), 2, &choice, e);
       }},
      {"ectally_audit_ballot", ECTALLY_E_INVALID, "an audit text of one token",
       [](P at, E e) {
         int32_t choice = 0;
         const std::string line = at.a.ballot_v2 + " " + at.a.ballot_proof_v2;
         return ectally_audit_ballot(at.a.params.c_str(), at.a.id.c_str(), at.a.joint_v2.c_str(),
                                     line.c_str(), "1", 2, &choice, e);
       }},
      {"ectally_audit_ballot", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         int32_t choice = 0;
         const std::string line = at.a.ballot_v2 + " " + at.a.ballot_proof_v2;
         return ectally_audit_ballot(at.a.params.c_str(), at.a.id.c_str(), at.a.joint_v2.c_str(),
                                     line.c_str(), at.a.audit.c_str(), 0, &choice, e);
       }},
      {"ectally_audit_ballot", ECTALLY_E_PROOF, "under another joint key",
       [](P at, E e) {
         int32_t choice = 0;
         const std::string line = at.a.ballot_v2 + " " + at.a.ballot_proof_v2;
         // The line and the audit text match each other, and only the joint key is changed. What
         // the audit text opens must then fail to give this ballot.
         return ectally_audit_ballot(at.a.params.c_str(), at.a.id.c_str(), at.a.joint.c_str(),
                                     line.c_str(), at.a.audit.c_str(), 2, &choice, e);
       }},
  };
}

// Proof options of version 2 for the election `id` as trustee `trustee`, or of another version.
ectally_proof_options proof_options(int32_t version, const std::string* id, int32_t trustee) {
  // Starting from the INIT macro sets the size and any field not named here, so each row differs
  // from proper options only in what it passes. A row that wants a wrong size sets it to 0
  // afterwards.
  ectally_proof_options options = ECTALLY_PROOF_OPTIONS_INIT;
  options.version = version;
  // The options borrow the pointer and do not copy the text, so `id` must outlive them. The rows
  // pass the id of the shared artifacts, which last for the whole test. A null `id` stands for no
  // election id.
  options.election_id = id == nullptr ? nullptr : id->c_str();
  options.trustee = trustee;
  return options;
}

// The calls with options: addec's and tally's briefly, as their safe twins, and the proving and
// verifying calls in each status they list.
std::vector<Row> options_rows() {
  using P = const Place&;
  using E = ectally_error*;
  // Where a row passes nullptr for the options, it uses version-1 artifacts: without options the
  // calls work as version 1. Version 2 needs an election id, and a trustee number for keys and
  // partial decryptions, while version 1 refuses both; several rows below give a version the field
  // that belongs to the other.
  return {
      {"ectally_addec_with", ECTALLY_E_ARGUMENT, "options of no size",
       [](P at, E e) {
         char* aggregate = nullptr;
         // The options start out proper and then lose their size, so the size is all that can be
         // refused. The same is done for ectally_verify_key_with below.
         ectally_addec_options options = ECTALLY_ADDEC_OPTIONS_INIT;
         options.size = 0;
         return dropped(ectally_addec_with(at.a.ballot.c_str(), 2, &options, &aggregate, e),
                        aggregate);
       }},
      {"ectally_tally_with", ECTALLY_E_ARGUMENT, "a bound beyond the largest",
       [](P at, E e) {
         char* counts = nullptr;
         ectally_tally_options options = ECTALLY_TALLY_OPTIONS_INIT;
         // One more than the largest bound allowed, the nearest value that must be refused. The
         // aggregate and the partial decryption are the good pair of the tally row.
         options.search_bound = ECTALLY_MAX_SEARCH_BOUND + 1;
         return dropped(ectally_tally_with(at.a.params.c_str(), at.a.aggregate.c_str(),
                                           at.a.partial.c_str(), 2, &options, &counts, e),
                        counts);
       }},
      {"ectally_keygen_proved_with", ECTALLY_OK, "version 2, trustee 1",
       [](P at, E e) {
         char *share = nullptr, *proof = nullptr;
         const auto o = proof_options(2, &at.a.id, 1);
         return dropped(ectally_keygen_proved_with(at.a.params.c_str(), &o, &share, &proof, e),
                        share, proof);
       }},
      {"ectally_keygen_proved_with", ECTALLY_E_INVALID, "parameters of one token",
       [](P, E e) {
         char *share = nullptr, *proof = nullptr;
         return dropped(ectally_keygen_proved_with("AAAA", nullptr, &share, &proof, e), share,
                        proof);
       }},
      {"ectally_keygen_proved_with", ECTALLY_E_ARGUMENT, "version 3",
       [](P at, E e) {
         char *share = nullptr, *proof = nullptr;
         const auto o = proof_options(3, nullptr, 0);
         return dropped(ectally_keygen_proved_with(at.a.params.c_str(), &o, &share, &proof, e),
                        share, proof);
       }},
      {"ectally_verify_key_with", ECTALLY_OK, "version 2, trustee 1",
       [](P at, E e) {
         const auto o = proof_options(2, &at.a.id, 1);
         return ectally_verify_key_with(at.a.params.c_str(), at.a.public_v2.c_str(),
                                        at.a.key_proof_v2.c_str(), &o, e);
       }},
      {"ectally_verify_key_with", ECTALLY_E_INVALID, "a public line of one token",
       [](P at, E e) {
         return ectally_verify_key_with(at.a.params.c_str(), "AAAA", at.a.key_proof.c_str(),
                                        nullptr, e);
       }},
      {"ectally_verify_key_with", ECTALLY_E_ARGUMENT, "options of no size",
       [](P at, E e) {
         auto o = proof_options(1, nullptr, 0);
         o.size = 0;
         return ectally_verify_key_with(at.a.params.c_str(), at.a.public_line.c_str(),
                                        at.a.key_proof.c_str(), &o, e);
       }},
      {"ectally_verify_key_with", ECTALLY_E_PROOF, "trustee 1's proof as trustee 2's",
       [](P at, E e) {
         // The options are those under which this proof was made, except for trustee 2 in place of
         // 1.
         const auto o = proof_options(2, &at.a.id, 2);
         return ectally_verify_key_with(at.a.params.c_str(), at.a.public_v2.c_str(),
                                        at.a.key_proof_v2.c_str(), &o, e);
       }},
      {"ectally_combpk_checked_with", ECTALLY_OK, "version 1",
       [](P at, E e) {
         char* joint = nullptr;
         return dropped(ectally_combpk_checked_with(at.a.params.c_str(), at.a.public_line.c_str(),
                                                    at.a.key_proof.c_str(), nullptr, &joint, e),
                        joint);
       }},
      {"ectally_combpk_checked_with", ECTALLY_E_INVALID, "a public line of one token",
       [](P at, E e) {
         char* joint = nullptr;
         return dropped(ectally_combpk_checked_with(at.a.params.c_str(), "AAAA",
                                                    at.a.key_proof.c_str(), nullptr, &joint, e),
                        joint);
       }},
      {"ectally_combpk_checked_with", ECTALLY_E_ARGUMENT, "version 1 with an id",
       [](P at, E e) {
         char* joint = nullptr;
         // An election id has no place in version 1. It must be refused as an argument and not
         // passed over, or a host could believe its proofs were tied to an election when they were
         // not.
         const auto o = proof_options(1, &at.a.id, 0);
         return dropped(ectally_combpk_checked_with(at.a.params.c_str(), at.a.public_line.c_str(),
                                                    at.a.key_proof.c_str(), &o, &joint, e),
                        joint);
       }},
      {"ectally_combpk_checked_with", ECTALLY_E_PROOF, "a version-1 proof read as version 2",
       [](P at, E e) {
         char* joint = nullptr;
         const auto o = proof_options(2, &at.a.id, 0);
         return dropped(ectally_combpk_checked_with(at.a.params.c_str(), at.a.public_line.c_str(),
                                                    at.a.key_proof.c_str(), &o, &joint, e),
                        joint);
       }},
      {"ectally_enc_proved_with", ECTALLY_OK, "version 2",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         // Trustee 0 is right here, because a ballot comes from a voter and not from a trustee.
         // For a partial decryption of version 2 the same options are refused, as a row below
         // shows.
         const auto o = proof_options(2, &at.a.id, 0);
         return dropped(ectally_enc_proved_with(at.a.params.c_str(), at.a.joint_v2.c_str(), 1, 2,
                                                &o, &ballot, &proof, e),
                        ballot, proof);
       }},
      {"ectally_enc_proved_with", ECTALLY_E_INVALID, "a joint key of one token",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         return dropped(ectally_enc_proved_with(at.a.params.c_str(), "AAAA", 1, 2, nullptr, &ballot,
                                                &proof, e),
                        ballot, proof);
       }},
      {"ectally_enc_proved_with", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         char *ballot = nullptr, *proof = nullptr;
         return dropped(ectally_enc_proved_with(at.a.params.c_str(), at.a.joint.c_str(), 1, 0,
                                                nullptr, &ballot, &proof, e),
                        ballot, proof);
       }},
      {"ectally_verify_ballot_with", ECTALLY_OK, "version 2",
       [](P at, E e) {
         const auto o = proof_options(2, &at.a.id, 0);
         return ectally_verify_ballot_with(at.a.params.c_str(), at.a.joint_v2.c_str(),
                                           at.a.ballot_v2.c_str(), at.a.ballot_proof_v2.c_str(), 2,
                                           &o, e);
       }},
      {"ectally_verify_ballot_with", ECTALLY_E_INVALID, "a ballot of one token",
       [](P at, E e) {
         return ectally_verify_ballot_with(at.a.params.c_str(), at.a.joint.c_str(), "AAAA",
                                           at.a.ballot_proof.c_str(), 2, nullptr, e);
       }},
      {"ectally_verify_ballot_with", ECTALLY_E_ARGUMENT, "version 3",
       [](P at, E e) {
         const auto o = proof_options(3, nullptr, 0);
         return ectally_verify_ballot_with(at.a.params.c_str(), at.a.joint.c_str(),
                                           at.a.ballot.c_str(), at.a.ballot_proof.c_str(), 2, &o,
                                           e);
       }},
      {"ectally_verify_ballot_with", ECTALLY_E_PROOF, "another ballot's proof",
       [](P at, E e) {
         return ectally_verify_ballot_with(at.a.params.c_str(), at.a.joint.c_str(),
                                           at.a.ballot.c_str(), at.a.other_proof.c_str(), 2,
                                           nullptr, e);
       }},
      {"ectally_dec_proved_with", ECTALLY_OK, "version 1",
       [](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         return dropped(
             ectally_dec_proved_with(at.a.params.c_str(), at.a.joint.c_str(), at.a.secret.c_str(),
                                     at.a.aggregate.c_str(), 2, nullptr, &partial, &proof, e),
             partial, proof);
       }},
      {"ectally_dec_proved_with", ECTALLY_E_INVALID, "an aggregate of one token",
       [](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         return dropped(
             ectally_dec_proved_with(at.a.params.c_str(), at.a.joint.c_str(), at.a.secret.c_str(),
                                     "AAAA", 2, nullptr, &partial, &proof, e),
             partial, proof);
       }},
      {"ectally_dec_proved_with", ECTALLY_E_ARGUMENT, "version 2, trustee 0",
       [](P at, E e) {
         char *partial = nullptr, *proof = nullptr;
         // The id is given but the trustee is 0, and the numbers of trustees begin at 1. The keys
         // and the aggregate are the ones that work in version 2, so the number is what is
         // refused.
         const auto o = proof_options(2, &at.a.id, 0);
         return dropped(ectally_dec_proved_with(at.a.params.c_str(), at.a.joint_v2.c_str(),
                                                at.a.secret_v2.c_str(), at.a.aggregate.c_str(), 2,
                                                &o, &partial, &proof, e),
                        partial, proof);
       }},
      {"ectally_verify_partial_with", ECTALLY_OK, "version 2, trustee 1",
       [](P at, E e) {
         const auto o = proof_options(2, &at.a.id, 1);
         return ectally_verify_partial_with(at.a.params.c_str(), at.a.joint_v2.c_str(),
                                            at.a.public_v2.c_str(), at.a.aggregate.c_str(),
                                            at.a.partial_v2.c_str(), at.a.partial_proof_v2.c_str(),
                                            2, &o, e);
       }},
      {"ectally_verify_partial_with", ECTALLY_E_INVALID, "a partial decryption of one token",
       [](P at, E e) {
         return ectally_verify_partial_with(at.a.params.c_str(), at.a.joint.c_str(),
                                            at.a.public_line.c_str(), at.a.aggregate.c_str(),
                                            "AAAA", at.a.partial_proof.c_str(), 2, nullptr, e);
       }},
      {"ectally_verify_partial_with", ECTALLY_E_ARGUMENT, "version 1 with a trustee",
       [](P at, E e) {
         // The counterpart of the version-1 row with an id: a trustee number, too, is refused in
         // version 1. The key, the partial decryption and the proof are a matching version-1 set.
         const auto o = proof_options(1, nullptr, 1);
         return ectally_verify_partial_with(
             at.a.params.c_str(), at.a.joint.c_str(), at.a.public_line.c_str(),
             at.a.aggregate.c_str(), at.a.partial.c_str(), at.a.partial_proof.c_str(), 2, &o, e);
       }},
      {"ectally_verify_partial_with", ECTALLY_E_PROOF, "trustee 1's proof as trustee 2's",
       [](P at, E e) {
         const auto o = proof_options(2, &at.a.id, 2);
         return ectally_verify_partial_with(at.a.params.c_str(), at.a.joint_v2.c_str(),
                                            at.a.public_v2.c_str(), at.a.aggregate.c_str(),
                                            at.a.partial_v2.c_str(), at.a.partial_proof_v2.c_str(),
                                            2, &o, e);
       }},
  };
}

// The safe twins, briefly: a status of each kind they give.
std::vector<Row> safe_rows() {
  using P = const Place&;
  using E = ectally_error*;
  // These rows do not aim at each listed status of the simple twins, and a call of ectally_safe.h
  // needs no row at all, since the last loop of the test passes over that header. What they return
  // is still held to the list.
  return {
      {"ectally_check", ECTALLY_OK, "the parameters",
       [](P at, E e) { return ectally_check(ECTALLY_PARAMS, at.a.params.c_str(), 0, e); }},
      {"ectally_check", ECTALLY_E_INVALID, "a ballot of one token",
       [](P, E e) { return ectally_check(ECTALLY_BALLOT, "AAAA", 2, e); }},
      {"ectally_check", ECTALLY_E_ARGUMENT, "kind 99",
       [](P at, E e) { return ectally_check(99, at.a.params.c_str(), 0, e); }},
      {"ectally_enc", ECTALLY_E_ARGUMENT, "no option",
       [](P at, E e) {
         char* ballot = nullptr;
         return dropped(ectally_enc(at.a.params.c_str(), at.a.joint.c_str(), 1, 0, &ballot, e),
                        ballot);
       }},
      {"ectally_addec", ECTALLY_E_INVALID, "no ballot",
       [](P, E e) {
         char* aggregate = nullptr;
         return dropped(ectally_addec("", 2, &aggregate, e), aggregate);
       }},
      {"ectally_dec", ECTALLY_E_INVALID, "an aggregate of one token",
       [](P at, E e) {
         char* partial = nullptr;
         return dropped(ectally_dec(at.a.secret.c_str(), "AAAA", &partial, e), partial);
       }},
      {"ectally_tally", ECTALLY_OK, "one ballot",
       [](P at, E e) {
         char* counts = nullptr;
         // The aggregate, the secret behind the partial decryption and the parameters all come
         // from the version-1 election, so the tally can find its one vote.
         return dropped(ectally_tally(at.a.params.c_str(), at.a.aggregate.c_str(),
                                      at.a.partial.c_str(), 2, &counts, e),
                        counts);
       }},
      {"ectally_manifest_check", ECTALLY_OK, "a manifest of one option",
       [](P, E e) {
         // The literal is broken in the middle of a line: the two pieces join to "select 1 1". The
         // text is passed with its size, as the call takes a pointer and a length.
         const std::string text =
             "ectally-manifest-1\nlabel L\ntrustees 1\nthreshold 1\ncontest C\nselect 1 "
             "1\noption O\nend\n";
         char* summary = nullptr;
         return dropped(ectally_manifest_check(text.data(), text.size(), &summary, e), summary);
       }},
      {"ectally_manifest_check", ECTALLY_E_INVALID, "a first line of another version",
       [](P, E e) {
         char* summary = nullptr;
         // 19 is the length of the text with its line feed: 7 for "ectally", 1 for the hyphen, 8
         // for "manifest", 1 for the hyphen, 1 for the digit and 1 for the line feed. It has to be
         // changed along with the text.
         return dropped(ectally_manifest_check("ectally-manifest-2\n", 19, &summary, e), summary);
       }},
      {"ectally_base_hash", ECTALLY_OK, "the election's parameters, a manifest and a nonce",
       [](P at, E e) {
         const std::string text =
             "ectally-manifest-1\nlabel L\ntrustees 1\nthreshold 1\ncontest C\nselect 1 "
             "1\noption O\nend\n";
         char* hash = nullptr;
         return dropped(ectally_base_hash(at.a.params.c_str(), text.data(), text.size(),
                                          std::string(64, '0').c_str(), &hash, e),
                        hash);
       }},
      {"ectally_base_hash", ECTALLY_E_INVALID, "a nonce of one byte",
       [](P at, E e) {
         char* hash = nullptr;
         return dropped(ectally_base_hash(at.a.params.c_str(), "", 0, "00", &hash, e), hash);
       }},
      {"ectally_tally_bounded", ECTALLY_E_ARGUMENT, "a bound of 0",
       [](P at, E e) {
         char* counts = nullptr;
         // The smallest bound that is too small, where the row of ectally_tally_with above goes
         // beyond the largest.
         return dropped(ectally_tally_bounded(at.a.params.c_str(), at.a.aggregate.c_str(),
                                              at.a.partial.c_str(), 2, 0, &counts, e),
                        counts);
       }},
  };
}

// Gives a value with no entry in the table a text that still shows its number, so that a failure
// message stays readable. Such a text matches no header's list, so an unlisted status can never
// pass by chance.
std::string spelled(ectally_status status) {
  const auto found = status_spelling().find(status);
  return found == status_spelling().end() ? "status " + std::to_string(status) : found->second;
}

// Reads the promises, makes the artifacts and runs the table, checking each status both against
// its row and against the header. What was really returned is gathered on the way, and the last
// loop goes through the promises the other way round to find statuses that no row reached.
TEST(HeaderStatuses, EveryCallReturnsOnlyTheStatusesItsHeaderLists) {
  const std::map<std::string, Documented> documented = documented_statuses();
  // Guards the reading of the headers. If the scan found few or no declarations, the last loop
  // would have nothing to go through and the promises would seem kept, so the test stops here
  // instead.
  ASSERT_GT(documented.size(), 50u);
  // What the headers say of every call, read as the host programmer reads it.
  EXPECT_EQ(documented.at("ectally_param").statuses.count("ECTALLY_E_OUT_OF_MEMORY"), 1u);
  // Spot checks on how the lists are put together, each on a status that must have come through
  // for a known call. at() throws for a name that is not there, so a call that is renamed has to
  // be changed here too.
  EXPECT_EQ(documented.at("ectally_threshold_answer").statuses.count("ECTALLY_E_READ"), 1u);
  EXPECT_EQ(documented.at("ectally_addec_stream_threads").statuses.count("ECTALLY_E_READ"), 1u);
  // Made once, since the rows only read the artifacts. They are declared before the loop and so
  // outlive each Place that refers to them.
  const Artifacts artifacts = make_artifacts();
  std::vector<Row> rows = election_rows();
  // The order of the tables has no bearing on the result, as each row gets its own folder. A new
  // table of rows counts only when it is added to this list.
  for (auto more : {threshold_rows(), proof_rows(), options_rows(), safe_rows()})
    rows.insert(rows.end(), more.begin(), more.end());
  // For each call, the statuses that it really returned, whatever its rows expected. A row that
  // misses its status therefore does not count the expected one as reached.
  std::map<std::string, std::set<std::string>> reached;
  for (const Row& row : rows) {
    // Names the row in each failure below, those inside the row's own helpers included, which on
    // their own would show just a line shared by many rows.
    SCOPED_TRACE(std::string(row.call) + ", " + row.how);
    // An ASSERT, because documented.at() further down would throw for an unknown name. A
    // misspelled call in a row therefore ends the whole table.
    ASSERT_EQ(documented.count(row.call), 1u) << "no header declares it";
    // Declared inside the loop, so each row has a new folder, and declared before `place`, which
    // takes its path.
    TempFolder folder;
    const Place place{artifacts, folder.path()};
    ectally_error error{};
    const ectally_status status = row.run(place, &error);
    // Compared by name so that a failure reads as two status names and not as two numbers. It is
    // an EXPECT, and the rows after a failed one still run.
    EXPECT_EQ(spelled(status), spelled(row.status)) << error.message;
    // Checked on the status that came back and not on the one expected, so a surprise status is
    // held to the header as well. The two checks can fail apart: a row may get just what it
    // expects and still show a gap in the documentation.
    EXPECT_EQ(documented.at(row.call).statuses.count(spelled(status)), 1u)
        << row.call << " returns " << spelled(status) << ", which "
        << documented.at(row.call).header << " does not list for it: " << error.message;
    reached[row.call].insert(spelled(status));
  }
  for (const auto& [call, promise] : documented) {
    // Calls of ectally_safe.h leave here; what they returned has been checked above, but they owe
    // no row for each status.
    if (kEveryStatusReached.count(promise.header) == 0) continue;
    for (const std::string& status : promise.statuses) {
      // A call with no row at all gets an empty set from reached[call], so each status it lists
      // that is not excused is reported, ECTALLY_OK among them. The same lookup by count excuses
      // the statuses of kOutOfReach.
      if (reached[call].count(status) != 0 || kOutOfReach.count(status) != 0) continue;
      // A host's mistake that every call takes alike, or a folder that cannot be read.
      if (status == "ECTALLY_E_NULL_ARGUMENT" || status == "ECTALLY_E_READ") continue;
      // Notes the gap and goes on, so that one run lists every status still in need of a row and
      // not just the first.
      ADD_FAILURE() << call << ": " << promise.header << " lists " << status
                    << ", but no row of this table reaches it";
    }
  }
}

}  // namespace
}  // namespace ectally::testing
