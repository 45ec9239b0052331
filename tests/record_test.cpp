// The verifier of a whole election record: an honest record holds, and each record of the
// tampering table fails exactly the checks its fault touches, naming the file and line.
#include "record/record.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include "ectally_audit.h"
#include "ectally_proof.h"
#include "proof/proof_steps.h"
#include "proof/scalar.h"
#include "proof/strict_text.h"
#include "tests/proof_election.h"
#include "tests/seeded_random.h"
#include "tests/threshold_record.h"

namespace ectally::testing {
namespace {

// Builds election records in temporary folders, damages each in one known way and compares the
// checks that record::verify_record reports as failing with the exact set expected. write_record
// makes records of version 1 or 2 and runs a case's hooks at three stages, so a fault enters
// before or after the values derived from it; ThresholdRecord makes the t-of-n records. Other
// tests require the command line and the C call to give the same report. The rest swap files
// during verification, limit threads, randomness or memory, or verify a large record and the
// demo's output.
constexpr int kOptions = 3;

// Owns one new folder for the life of the object. Tests declare it before they write a record, and
// leaving the scope removes everything in it, also when an ASSERT ends the test early.
class TempFolder {
 public:
  TempFolder() {
    // mkdtemp writes the name it chose over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/ectally-record-XXXXXX";
    EXPECT_NE(mkdtemp(pattern), nullptr);
    path_ = pattern;
  }
  // remove_all deletes a symbolic link itself and does not follow it, which matters for the cases
  // that put links to devices in the folder.
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the next line runs. Binary mode leaves CR and LF bytes as given, and opening the file this way
  // drops what it held before.
  std::ofstream(path, std::ios::binary) << text;
}

// Joins with single spaces, the reverse of split_on_space for the lines used here. An empty last
// token still gets its separator, so {"A", "0", ""} gives "A 0 " with the final space kept; an
// empty first token would leave no trace.
std::string join_tokens(const std::vector<std::string>& tokens) {
  std::string out;
  for (const std::string& token : tokens) out += (out.empty() ? "" : " ") + token;
  return out;
}

// Reads the whole file as bytes. A file that cannot be opened gives the same empty text as an
// empty file, so callers use it on files they know were written.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a record is made of before it is written: the tampering cases change these.
struct RecordParts {
  const ProvedElection* election = nullptr;  // whose version the record is written in
  std::string params;
  // Entry t of this vector, of key_proofs and of secrets belongs to trustee t + 1. write_record
  // walks them by the size of public_lines, so a case that adds or removes a trustee must change
  // the three together.
  std::vector<std::string> public_lines;
  std::vector<std::string> key_proofs;
  std::vector<std::string> secrets;  // the secret each trustee's partial decryption is made with
  std::string joint_key;
  // A case that changes listed and counted alike keeps the aggregate equal to the sum of the
  // ballots file, which leaves the fault to the other checks. Changing one of them alone is how a
  // case breaks the aggregate.
  std::vector<ProvedBallot> listed;   // the ballots file
  std::vector<ProvedBallot> counted;  // the ballots the aggregate adds
};

// One row of the tampering table. A null hook leaves its stage honest. The hooks run in the order
// they are declared, and each sees what the earlier ones did: a changed public line enters the
// joint key, and changed ballots enter the aggregate, while a changed file leaves the other files
// as they were.
struct TamperCase {
  const char* name;
  // Changes the trustees (before the joint key and the ballots are made).
  std::function<void(RecordParts&)> trustees;
  // Changes the ballots (before the aggregate is made).
  std::function<void(RecordParts&)> ballots;
  // Changes the written files.
  std::function<void(const std::string& folder)> files;
  std::set<std::string> failing;     // the checks that must fail; every other one must hold
  const char* message;               // in the detail of the first of them
  const char* message_v2 = nullptr;  // in version 2's, when it differs
  int versions = 3;                  // the versions the case is run on: 1, 2, or 3 for both
};

std::string new_election_id() {
  char* id = nullptr;
  expect_status(ectally_election_id(&id, nullptr), ECTALLY_OK);
  return take(id);
}

// The election whose record is written in `version`: version 2's has an election id.
const ProvedElection& election(int version = 1) {
  // The first call builds both elections, whichever version it asks for, and they last for the
  // whole run, so records of one version share their keys. Being const, they are not what the
  // cases change: a hook works on the copies in RecordParts.
  static const ProvedElection v1(3);
  static const ProvedElection v2(3, new_election_id());
  return version == 2 ? v2 : v1;
}

// A null id stands for version 1. ballot_for chooses between the two encryption calls by it, and
// forged passes it on in the same way.
const char* id_of(const RecordParts& parts) {
  return parts.election->version_2() ? parts.election->election_id().c_str() : nullptr;
}

// The election id is a parameter apart from `parts`, so a case can encrypt to this record's joint
// key under the id of another election. The shorter overload passes the record's own id.
ProvedBallot ballot_for(const RecordParts& parts, int choice, const char* election_id) {
  char* ballot = nullptr;
  char* proof = nullptr;
  expect_status(
      election_id == nullptr
          ? ectally_enc_proved(parts.params.c_str(), parts.joint_key.c_str(), choice, kOptions,
                               &ballot, &proof, nullptr)
          : ectally_enc_proved_v2(parts.params.c_str(), election_id, parts.joint_key.c_str(),
                                  choice, kOptions, &ballot, &proof, nullptr),
      ECTALLY_OK);
  return {take(ballot), take(proof)};
}

ProvedBallot ballot_for(const RecordParts& parts, int choice) {
  return ballot_for(parts, choice, id_of(parts));
}

// The first list is what the options encrypt, the second what their proofs are made for. {0, 2, 0}
// with {0, 1, 0} gives a false proof for option 2. With equal lists such as {1, 1, 0} each
// option's proof is true, and only the proof about the sum, here 2, can fail.
ProvedBallot forged(const RecordParts& parts, const std::vector<int>& plaintexts,
                    const std::vector<int>& claimed) {
  return forged_ballot(*parts.election, plaintexts, claimed, id_of(parts));
}

// Writes a record in `version`: honest unless a case changes its parts.
void write_record(const std::string& folder, const TamperCase* tamper, int version = 1) {
  const ProvedElection& e = election(version);
  RecordParts parts;
  parts.election = &e;
  parts.params = e.params();
  for (const ProvedShare& share : e.shares()) {
    parts.public_lines.push_back(share.public_line);
    parts.key_proofs.push_back(share.key_proof);
    parts.secrets.push_back(share.secret_line);
  }
  // This runs before the joint key is combined, so a changed public line is part of the key that
  // the ballots below are encrypted to. Run later, it would break the joint key check too.
  if (tamper && tamper->trustees) tamper->trustees(parts);
  std::string lines;
  for (const std::string& line : parts.public_lines) lines += line + "\n";
  parts.joint_key = take(::combpk(parts.params.c_str(), lines.c_str()));
  // These choices count to 1 3 1 for the three options, and the 0 votes for none. Several cases
  // write a variant of "1 3 1" as the tally or depend on which ballot holds which vote, so a
  // change here reaches the table.
  for (int choice : {1, 2, 3, 2, 0, 2}) parts.listed.push_back(ballot_for(parts, choice));
  parts.counted = parts.listed;
  // The hook comes after the copy into counted. A change meant for both the ballots file and the
  // aggregate must therefore be made to both lists.
  if (tamper && tamper->ballots) tamper->ballots(parts);

  std::string counted;
  // addec gets the ballots alone, one on a line, without the proofs that follow them in the
  // ballots file.
  for (const ProvedBallot& b : parts.counted) counted += b.ballot + "\n";
  const std::string aggregate = take(::addec(counted.c_str(), kOptions));
  std::string ballots_file;
  for (const ProvedBallot& b : parts.listed) ballots_file += b.ballot + " " + b.proof + "\n";

  // A record of version 1 has no version file at all, so these two files are written for version 2
  // only. Everything after them has the same file names in both versions.
  if (version == 2) {
    write_file(folder + "/version", "ectally-record-2\n");
    write_file(folder + "/election-id", e.election_id() + "\n");
  }
  write_file(folder + "/params", parts.params + "\n");
  write_file(folder + "/option-count", std::to_string(kOptions) + "\n");
  write_file(folder + "/joint-key", parts.joint_key + "\n");
  write_file(folder + "/ballots", ballots_file);
  write_file(folder + "/aggregate", aggregate + "\n");
  std::string partials;
  // Trustees are numbered from 1 in the file names and in version 2's decryption call, while the
  // vectors count from 0.
  for (std::size_t t = 0; t < parts.public_lines.size(); ++t) {
    const std::string name = folder + "/trustee-" + std::to_string(t + 1);
    write_file(name + ".public", parts.public_lines[t] + "\n");
    write_file(name + ".key-proof", parts.key_proofs[t] + "\n");
    char* partial = nullptr;
    char* proof = nullptr;
    // The partial and its proof are made with this secret, whatever the public line says. When a
    // case puts trustee 1's secret in trustee 2's place, the proof is made in the usual way but
    // does not fit trustee 2's key.
    const char* secret = parts.secrets[t].c_str();
    expect_status(
        version == 2
            ? ectally_dec_proved_v2(parts.params.c_str(), e.election_id().c_str(),
                                    parts.joint_key.c_str(), static_cast<int>(t) + 1, secret,
                                    aggregate.c_str(), kOptions, &partial, &proof, nullptr)
            : ectally_dec_proved(parts.params.c_str(), parts.joint_key.c_str(), secret,
                                 aggregate.c_str(), kOptions, &partial, &proof, nullptr),
        ECTALLY_OK);
    const std::string partial_text = take(partial);
    // The partials are joined with nothing between them: each ends in a space, and that space
    // keeps its last token apart from the first token of the next trustee's.
    partials += partial_text;
    write_file(name + ".partial", partial_text + "\n");
    write_file(name + ".partial-proof", take(proof) + "\n");
  }
  write_file(
      folder + "/tally",
      take(::tally(parts.params.c_str(), aggregate.c_str(), partials.c_str(), kOptions)) + "\n");
  // This comes last, so nothing is computed again after it. A token flipped in the ballots file
  // leaves the aggregate as it was made from the original ballot, which is why that case expects
  // the aggregate check to fail as well.
  if (tamper && tamper->files) tamper->files(folder);
}

// Changes token `index` (from 0) of line `line` (from 1) of a file: a parity flips, any other
// token gets another last digit. (A partial decryption's final space is an empty last token,
// joined back as it was.)
void flip_token(const std::string& path, std::size_t line, std::size_t index) {
  // The file is read completely before it is written back under the same name. Each line is
  // written with a newline, and a line number past the end leaves the lines unchanged.
  std::istringstream in(read_file(path));
  std::string text, current;
  for (std::size_t number = 1; std::getline(in, current); ++number) {
    if (number == line) {
      auto tokens = split_on_space(current);
      // at() throws for an index past the line's tokens, so a case with a wrong position breaks
      // the test instead of leaving the record honest.
      std::string& token = tokens.at(index);
      if (token == "0" || token == "1") {
        token = token == "0" ? "1" : "0";
      } else {
        // The last character becomes B if it was A, and A if it was anything else, so the token
        // keeps its length and is sure to differ.
        token.back() = token.back() == 'A' ? 'B' : 'A';
      }
      current.clear();
      for (const std::string& t : tokens) current += (current.empty() ? "" : " ") + t;
    }
    text += current + "\n";
  }
  write_file(path, text);
}

// Puts a FIFO where the file `path` was: a reader that opens it waits for a writer.
void make_fifo(const std::string& path) {
  // mkfifo fails when the name exists, so the file goes first. Where there is none, as for the
  // fourth trustee's public line, remove just returns false.
  std::filesystem::remove(path);
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
}

// Puts a symbolic link to `target` where the file `path` was.
void link_in_place(const std::string& path, const std::string& target) {
  // A link cannot be created over an existing name. The target need not exist: a path linked to
  // itself gives the error about too many levels of symbolic links when it is opened.
  std::filesystem::remove(path);
  std::filesystem::create_symlink(target, path);
}

// The ballot with options 1 and 2 swapped, their proofs with them: each option's proof is
// `per_option` tokens.
ProvedBallot options_swapped(const ProvedBallot& b, std::size_t per_option) {
  // An option is four tokens of the ballot, so tokens 0 to 3 trade places with 4 to 7. In the
  // proof, tokens 0 to 10 trade with 11 to 21 in version 2. The proof of the sum, behind the
  // options' proofs, stays in place and still holds because the swap does not change the sum.
  const auto tokens = split_on_space(b.ballot);
  const auto proof = split_on_space(b.proof);
  std::vector<std::string> swapped_ballot = tokens, swapped_proof = proof;
  for (std::size_t i = 0; i < 4; ++i) std::swap(swapped_ballot[i], swapped_ballot[4 + i]);
  for (std::size_t i = 0; i < per_option; ++i)
    std::swap(swapped_proof[i], swapped_proof[per_option + i]);
  return {join_tokens(swapped_ballot), join_tokens(swapped_proof)};
}

// Ballot `to` with option 1's pair and its proof taken from ballot `from`: the option's own
// proof holds for the pair it came with.
ProvedBallot option_from(const ProvedBallot& to, const ProvedBallot& from, std::size_t per_option) {
  // Only the first option's tokens are replaced, in `to`; the other options and the proof of the
  // sum remain its own. The sum then includes a pair that its proof was not made for.
  auto ballot = split_on_space(to.ballot);
  auto proof = split_on_space(to.proof);
  const auto from_ballot = split_on_space(from.ballot);
  const auto from_proof = split_on_space(from.proof);
  for (std::size_t i = 0; i < 4; ++i) ballot[i] = from_ballot[i];
  for (std::size_t i = 0; i < per_option; ++i) proof[i] = from_proof[i];
  return {join_tokens(ballot), join_tokens(proof)};
}

// Version 2's ballot `b` with option 1's responses moved by one between its branches, s0 + 1
// and s1 - 1: each equation fails, and their sum holds, so only weights that differ catch it.
ProvedBallot responses_shifted(const ProvedBallot& b) {
  const auto tokens = split_on_space(b.proof);
  // The views point into `tokens`, which must stay alive and unchanged while they are read. The
  // edits go to the copy `shifted`.
  std::vector<std::string_view> views(tokens.begin(), tokens.end());
  std::vector<proof::Scalar> s;
  // read_scalars gives an empty message on success. It takes the two scalars from token 9 on, the
  // last two of option 1's eleven proof tokens.
  EXPECT_EQ(proof::read_scalars(views, 9, 2, s), "");
  Text s0, s1;
  proof::append_published(s0, proof::scalar_add(s[0], proof::small_scalar(1)));
  proof::append_published(s1, proof::scalar_sub(s[1], proof::small_scalar(1)));
  auto shifted = tokens;
  shifted[9] = s0.c_str();
  shifted[10] = s1.c_str();
  return {b.ballot, join_tokens(shifted)};
}

// This also explains one flip in the table: token 12 + 14 of a ballots line is token 14 of the
// proof, since a ballot of three options has 12 tokens. In version 1 the options' proofs end at
// token 11, so it hits the proof of the sum; in version 2 option 2 has tokens 11 to 21, so it hits
// that option.
std::size_t proof_tokens_per_option(const RecordParts& p) {
  return p.election->version_2() ? 11 : 4;
}

// Reduces a report to the names of its failing checks. As a set it has no order, so a comparison
// with an expected set catches both a check that failed too much and one that should have failed
// and did not.
std::set<std::string> failing_checks(const record::RecordReport& report) {
  std::set<std::string> out;
  for (const record::RecordCheck& check : report.checks)
    if (!check.holds) out.insert(check.name);
  return out;
}

TEST(Record, AnHonestRecordOfEitherVersionVerifiesOnOneThreadAndOnMany) {
  for (const int version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    TempFolder folder;
    // The record is written once and verified twice, so the second run would also notice if the
    // first had changed anything in the folder.
    write_record(folder.path(), nullptr, version);
    for (unsigned threads : {1u, 4u}) {
      const record::RecordReport report = record::verify_record(folder.path(), threads, nullptr);
      EXPECT_TRUE(report.holds()) << report.text();
      // The eight are election, key proofs, joint key, ballot proofs, no ballot twice, aggregate,
      // partial proofs and tally. Optional files, such as trustee-count or audited, bring checks
      // of their own.
      EXPECT_EQ(report.checks.size(), 8u);
      EXPECT_NE(
          report.text().find("ok    ballot proofs: 6 ballots of 3 options, every proof holds\n"),
          std::string::npos)
          << report.text();
      const std::string election_line =
          version == 1 ? "ok    election: params and 3 options\n"
                       : "ok    election: record version 2, election " + election(2).election_id() +
                             ", params and 3 options\n";
      // rfind with position 0 can match only at the start of the text, so this asks whether the
      // report begins with the line without searching the rest. The same form is used further
      // down.
      EXPECT_EQ(report.text().rfind(election_line, 0), 0u) << report.text();
    }
  }
}

TEST(Record, EachTamperedRecordFailsTheChecksItsFaultTouches) {
  // These have keys of their own. Their ballots carry proofs that were made for another joint key,
  // and decrypting such a ballot with this record's keys gives no usable count, so the tally fails
  // with the proofs.
  const ProvedElection other(2);
  const ProvedElection other_v2(2, new_election_id());
  // Used with this record's own keys, so the id is the only thing that differs. The ballot still
  // decrypts to its vote, and the ballot proofs alone can tell that it belongs elsewhere.
  const std::string replayed_id = new_election_id();
  // A row gives the name, the three hooks in the order write_record runs them, the failing checks
  // and the message, then version 2's message and the versions to run where the defaults do not
  // fit.
  std::vector<TamperCase> cases = {
      {"a ballot encrypting 2",
       nullptr,
       [](RecordParts& p) {
         // Ballot 3 held the vote for option 3, so the totals become 1 5 0. The tally is made from
         // the same ballots and agrees with them: only the ballot's proof shows that one voter
         // gave two votes.
         p.listed[2] = p.counted[2] = forged(p, {0, 2, 0}, {0, 1, 0});
       },
       nullptr,
       {"ballot proofs"},
       "ballots line 3: option 2: the proof that it encrypts 0 or 1 fails"},
      {"a ballot encrypting -1",
       nullptr,
       [](RecordParts& p) {
         // Ballot 1 held the only vote for option 1, so that option's total becomes -1. No count
         // matches it, which is why the tally fails here and not in the case of the encrypted 2.
         p.listed[0] = p.counted[0] = forged(p, {-1, 0, 0}, {0, 0, 0});
       },
       nullptr,
       {"ballot proofs", "tally"},
       "ballots line 1: option 1: the proof that it encrypts 0 or 1 fails"},
      {"two false ballots, each named as alone",
       nullptr,
       [](RecordParts& p) {
         p.listed[1] = p.counted[1] = forged(p, {0, 2, 0}, {0, 1, 0});
         // Each option of this ballot encrypts a proper 0 or 1 and only the sum of 2 is false, a
         // different fault from ballot 2's. The message must count both ballots and describe the
         // first by its own fault.
         p.listed[4] = p.counted[4] = forged(p, {1, 1, 0}, {1, 1, 0});
       },
       nullptr,
       {"ballot proofs"},
       "2 of 6 ballots fail; first: ballots line 2: option 2: the proof that it encrypts 0 or 1 "
       "fails"},
      {"a ballot with 1 in two options",
       nullptr,
       [](RecordParts& p) {
         // Options 1 and 3 each hold a valid 1, so the options' proofs hold. The sum is 2, and the
         // last proof is the only one that can refuse the ballot.
         p.listed[5] = p.counted[5] = forged(p, {1, 0, 1}, {1, 0, 1});
       },
       nullptr,
       {"ballot proofs"},
       "ballots line 6: the proof that the sum of the options encrypts 0 or 1 fails"},
      {"responses moved between the branches of an option's proof",
       nullptr,
       [](RecordParts& p) { p.listed[2] = p.counted[2] = responses_shifted(p.listed[2]); },
       nullptr,
       {"ballot proofs"},
       "",
       "ballots line 3: option 1: the proof that it encrypts 0 or 1 fails",
       2},
      {"a proof moved to another ballot",
       nullptr,
       [](RecordParts& p) { p.listed[3].proof = p.listed[1].proof; },
       nullptr,
       {"ballot proofs"},
       "ballots line 4: option 1: the proof that it encrypts 0 or 1 fails"},
      {"a proof moved to another option",
       nullptr,
       [](RecordParts& p) {
         // The vote for option 2 becomes a vote for option 1, and the aggregate and tally are made
         // from the changed ballot. Nothing else is inconsistent, so the options' proofs have to
         // be tied to their position.
         p.listed[1] = p.counted[1] = options_swapped(p.listed[1], proof_tokens_per_option(p));
       },
       nullptr,
       {"ballot proofs"},
       "ballots line 2: option 1: the proof that it encrypts 0 or 1 fails"},
      {"a ballot and its proof from another election",
       nullptr,
       [&](RecordParts& p) {
         p.listed[4] = p.counted[4] =
             (p.election->version_2() ? other_v2 : other).ballot(1, kOptions);
       },
       nullptr,
       {"ballot proofs", "tally"},
       "ballots line 5: option 1: the proof that it encrypts 0 or 1 fails"},
      {"a token flipped in a ballot",
       nullptr,
       nullptr,
       [](const std::string& f) { flip_token(f + "/ballots", 2, 5); },
       {"ballot proofs", "aggregate"},
       "ballots line 2: option 2: the proof that it encrypts 0 or 1 fails",
       // Every option's proof names the whole ballot.
       "ballots line 2: option 1: the proof that it encrypts 0 or 1 fails"},
      {"a token flipped in a ballot's proof",
       nullptr,
       nullptr,
       [](const std::string& f) { flip_token(f + "/ballots", 3, 12 + 14); },
       {"ballot proofs"},
       "ballots line 3: the proof that the sum of the options encrypts 0 or 1 fails",
       // Token 14 of version 2's proof is option 2's b0 parity.
       "ballots line 3: option 2: the proof that it encrypts 0 or 1 fails"},
      {"a token flipped in a partial decryption",
       nullptr,
       nullptr,
       [](const std::string& f) { flip_token(f + "/trustee-2.partial", 1, 3); },
       {"partial proofs", "tally"},
       "trustee-2.partial-proof line 1: option 2: the proof that the entry uses the secret of A1 "
       "fails"},
      {"a token flipped in a partial decryption's proof",
       nullptr,
       nullptr,
       [](const std::string& f) { flip_token(f + "/trustee-1.partial-proof", 1, 4); },
       {"partial proofs"},
       "trustee-1.partial-proof line 1: option 3: the proof that the entry uses the secret of A1 "
       "fails"},
      {"a ballot dropped from the aggregate",
       nullptr,
       [](RecordParts& p) { p.counted.pop_back(); },
       nullptr,
       {"aggregate"},
       "aggregate line 1: differs from addec of the 6 ballots"},
      {"a ballot added to the aggregate",
       nullptr,
       [](RecordParts& p) { p.counted.push_back(ballot_for(p, 1)); },
       nullptr,
       {"aggregate"},
       "aggregate line 1: differs from addec of the 6 ballots"},
      {"a repeated ballot",
       nullptr,
       [](RecordParts& p) {
         // The copy is counted as well, so the aggregate and tally agree with the seven ballots
         // and every proof holds. Only the comparison of ballots with each other finds it.
         p.listed.push_back(p.listed[1]);
         p.counted = p.listed;
       },
       nullptr,
       {"no ballot twice"},
       "ballots line 7: the same ballot as line 2"},
      {"a rogue trustee key without its discrete log",
       [](RecordParts& p) { p.public_lines[2] = rogue_public_line(*p.election); },
       nullptr,
       nullptr,
       {"key proofs", "partial proofs", "tally"},
       "1 trustee fails of 3; first: trustee-3.key-proof line 1: the proof of knowledge of the "
       "discrete log of A1 fails"},
      {"a partial decryption made with another secret",
       [](RecordParts& p) { p.secrets[1] = p.secrets[0]; },
       nullptr,
       nullptr,
       {"partial proofs", "tally"},
       "trustee-2.partial-proof line 1: option 1: the proof that the entry uses the secret of A1 "
       "fails"},
      {"a tally off by one",
       nullptr,
       nullptr,
       [](const std::string& f) {
         std::string counts = read_file(f + "/tally");
         // Raises the first digit of the text, so "1 3 1" becomes "2 3 1". This gives another
         // number only while the first count does not begin with 9.
         counts[0] = static_cast<char>(counts[0] + 1);
         write_file(f + "/tally", counts);
       },
       {"tally"},
       "tally line 1: "},
      {"an endless line in the ballots file",
       nullptr,
       nullptr,
       [](const std::string& f) {
         // Appends one line of 1048576 characters without a space. The verifier has to refuse it
         // by its length, which depends on the option count.
         std::ofstream(f + "/ballots", std::ios::app) << std::string(1 << 20, 'A') << "\n";
       },
       {"ballot proofs", "aggregate"},
       "ballots line 7: longer than any ballot of 3 options with its proof"},
      {"a missing trustee file",
       nullptr,
       nullptr,
       [](const std::string& f) { std::filesystem::remove(f + "/trustee-2.key-proof"); },
       {"key proofs"},
       "trustee-2.key-proof: cannot be read: No such file or directory"},
      {"a public line missing amid the trustees",
       nullptr,
       nullptr,
       [](const std::string& f) { std::filesystem::remove(f + "/trustee-2.public"); },
       {"key proofs", "joint key", "tally"},
       "trustee-2.public: cannot be read: No such file or directory, though trustee-2.key-proof "
       "is there"},
      {"trustees 2 and 3 copies of trustee 1",
       [](RecordParts& p) {
         // Public line, proof and secret are copied together, so the joint key, the partial
         // decryptions and the tally all fit each other. Only the key proofs check is left to
         // notice that one holder stands in three places.
         for (const std::size_t t : {std::size_t{1}, std::size_t{2}}) {
           p.public_lines[t] = p.public_lines[0];
           p.key_proofs[t] = p.key_proofs[0];
           p.secrets[t] = p.secrets[0];
         }
       },
       nullptr,
       nullptr,
       {"key proofs"},
       "2 trustees fail of 3; first: trustee-2.public line 1: the same public line as "
       "trustee-1.public: a copy of that trustee's key",
       // Version 2's key proofs name the trustee.
       "2 trustees fail of 3; first: trustee-2.key-proof line 1: the proof of knowledge of the "
       "discrete log of A1 fails"},
      {"an option's pair and proof from another ballot",
       nullptr,
       [](RecordParts& p) {
         // Ballots 2 and 4 both vote for option 2, so option 1 encrypts 0 in each and the counts
         // stay 1 3 1. The two encryptions of 0 differ, however, and that is what a proof made for
         // ballot 4 as a whole can notice.
         p.listed[3] = p.counted[3] =
             option_from(p.listed[3], p.listed[1], proof_tokens_per_option(p));
       },
       nullptr,
       {"ballot proofs"},
       // Version 1's option proofs do not name their ballot: only the sum's fails.
       "ballots line 4: the proof that the sum of the options encrypts 0 or 1 fails",
       "ballots line 4: option 1: the proof that it encrypts 0 or 1 fails"},
      {"a ballot replayed from another election with the same keys",
       nullptr,
       [&](RecordParts& p) { p.listed[4] = p.counted[4] = ballot_for(p, 1, replayed_id.c_str()); },
       nullptr,
       {"ballot proofs"},
       "ballots line 5: option 1: the proof that it encrypts 0 or 1 fails",
       nullptr,
       2},
      {"a record version not known",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/version", "ectally-record-3\n"); },
       {"election"},
       "version line 1: \"ectally-record-3\" is no record version known here"},
      {"no election id",
       nullptr,
       nullptr,
       [](const std::string& f) { std::filesystem::remove(f + "/election-id"); },
       {"election"},
       "election-id: cannot be read: No such file or directory",
       nullptr,
       2},
      {"an election id one digit short",
       nullptr,
       nullptr,
       [](const std::string& f) {
         // Drops the first digit and keeps the newline, so the line has 63 characters and is still
         // one proper line.
         std::string id = read_file(f + "/election-id");
         write_file(f + "/election-id", id.substr(1));
       },
       {"election"},
       "election-id line 1: 63 characters where 64 hexadecimal digits belong",
       nullptr,
       2},
      {"a FIFO in place of a public line",
       nullptr,
       nullptr,
       [](const std::string& f) { make_fifo(f + "/trustee-1.public"); },
       {"key proofs", "joint key", "partial proofs"},
       "1 trustee fails of 3; first: trustee-1.public: not a regular file but a FIFO"},
      {"a FIFO as a fourth trustee's public line",
       nullptr,
       nullptr,
       [](const std::string& f) { make_fifo(f + "/trustee-4.public"); },
       {"key proofs", "joint key", "partial proofs", "tally"},
       "1 trustee fails of 4; first: trustee-4.public: not a regular file but a FIFO"},
      {"a FIFO in place of params",
       nullptr,
       nullptr,
       [](const std::string& f) { make_fifo(f + "/params"); },
       {"election"},
       "params: not a regular file but a FIFO"},
      {"a FIFO in place of the ballots",
       nullptr,
       nullptr,
       [](const std::string& f) { make_fifo(f + "/ballots"); },
       {"ballot proofs", "no ballot twice", "aggregate", "tally"},
       "ballots: not a regular file but a FIFO"},
      {"the ballots a link to /dev/zero",
       nullptr,
       nullptr,
       [](const std::string& f) { link_in_place(f + "/ballots", "/dev/zero"); },
       {"ballot proofs", "no ballot twice", "aggregate", "tally"},
       "ballots: not a regular file but a character device"},
      {"the ballots a link to /dev/urandom",
       nullptr,
       nullptr,
       [](const std::string& f) { link_in_place(f + "/ballots", "/dev/urandom"); },
       {"ballot proofs", "no ballot twice", "aggregate", "tally"},
       "ballots: not a regular file but a character device"},
      {"the aggregate a link to /dev/zero",
       nullptr,
       nullptr,
       [](const std::string& f) { link_in_place(f + "/aggregate", "/dev/zero"); },
       {"aggregate", "partial proofs", "tally"},
       "aggregate: not a regular file but a character device"},
      {"an aggregate file of a gigabyte",
       nullptr,
       nullptr,
       [](const std::string& f) { std::filesystem::resize_file(f + "/aggregate", 1u << 30); },
       {"aggregate", "partial proofs", "tally"},
       "aggregate: larger than its artifact can be"},
      {"a ballots line ending in CR",
       nullptr,
       nullptr,
       [](const std::string& f) {
         std::string text = read_file(f + "/ballots");
         text.insert(text.find('\n'), "\r");
         write_file(f + "/ballots", text);
       },
       {"ballot proofs", "aggregate"},
       "ballots line 1: ends with CR, a Windows line ending"},
      {"a tally ending in CR LF",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/tally", "1 3 1\r\n"); },
       {"tally"},
       "tally line 1: ends with CR, a Windows line ending"},
      {"a tally with a byte outside ASCII",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/tally", "1 3\xff 1\n"); },
       {"tally"},
       "tally line 1: option 2: \"3\\xff\" where tally of them gives 3"},
      {"a tally of two lines",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/tally", "1 3 1\n\n"); },
       {"tally"},
       "tally line 2: a second line"},
      // A record made with its trustee count holds that many keys.
      {"a trustee count lowered",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/trustee-count", "2\n"); },
       {"trustee count"},
       "trustee-count line 1: 2, but the record holds the keys of 3 trustees"},
      {"a trustee count raised",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/trustee-count", "4\n"); },
       {"trustee count"},
       "trustee-count line 1: 4, but the record holds the keys of 3 trustees (trustee-4.public "
       "is not there)"},
      {"a key missing from a record of a trustee count",
       nullptr,
       nullptr,
       [](const std::string& f) {
         write_file(f + "/trustee-count", "3\n");
         // All four files of trustee 3 go, so the two trustees left look complete by themselves.
         // The joint key and the tally no longer fit, and the count is what lets the report say
         // that a key is absent.
         for (const char* name : {"public", "key-proof", "partial", "partial-proof"})
           std::filesystem::remove(f + "/trustee-3." + name);
       },
       {"trustee count", "joint key", "tally"},
       "trustee-count line 1: 3, but the record holds the keys of 2 trustees (trustee-3.public "
       "is not there)"},
      {"a trustee count with a leading zero",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/trustee-count", "03\n"); },
       {"trustee count"},
       "trustee-count line 1: \"03\" is not a trustee count from 1 to 1000 in decimal without "
       "leading zeros"},
      {"a trustee count of two lines",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/trustee-count", "3\n3\n"); },
       {"trustee count"},
       "trustee-count line 2: a second line"},
      {"an option count with a leading zero",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/option-count", "03\n"); },
       {"election"},
       "option-count line 1: \"03\" is not an option count from 1 to 100000"},
      {"an option count of 0003",
       nullptr,
       nullptr,
       [](const std::string& f) { write_file(f + "/option-count", "0003\n"); },
       {"election"},
       "option-count line 1: \"0003\" is not an option count"},
  };
  // Every way the joint key can be broken: the checks that need Y are not made, the others
  // still are, and none of them reads what was not read.
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> joint_keys = {
      {"joint-key: cannot be read: No such file or directory",
       [](const std::string& f) { std::filesystem::remove(f); }},
      {"joint-key: an empty file", [](const std::string& f) { write_file(f, ""); }},
      {"joint-key: not a regular file but a directory",
       [](const std::string& f) {
         // A directory cannot take the name of an existing file, so the file is removed first.
         std::filesystem::remove(f);
         std::filesystem::create_directory(f);
       }},
      {"joint-key line 1: token 1 (\"ga*e\"): a character outside",
       [](const std::string& f) { write_file(f, "ga*e 0 ga*e 0 ga*e 0\n"); }},
      {"joint-key: cannot be read: Too many levels of symbolic links",
       [](const std::string& f) { link_in_place(f, f); }},
      {"joint-key: not a regular file but a FIFO", [](const std::string& f) { make_fifo(f); }},
  };
  for (const auto& [message, breaks] : joint_keys) {
    // The hook refers to `breaks`, an element of joint_keys, so that table must stay alive until
    // the loop below has run. Of the eight checks, election and key proofs do not need the joint
    // key and are expected to hold.
    TamperCase c{
        message,
        nullptr,
        nullptr,
        [&](const std::string& f) { breaks(f + "/joint-key"); },
        {"joint key", "ballot proofs", "no ballot twice", "aggregate", "partial proofs", "tally"},
        message};
    cases.push_back(c);
  }
  for (const int version : {1, 2}) {
    for (const TamperCase& c : cases) {
      // The version serves as a bit. A case with versions 2 is skipped for version 1, as 2 & 1 is
      // 0, and a case with 3 runs for both.
      if ((c.versions & version) == 0) continue;
      SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
      TempFolder folder;
      // Each case gets a new folder and a whole new record, so no case sees what another one
      // changed.
      write_record(folder.path(), &c, version);
      const record::RecordReport report = record::verify_record(folder.path(), 2, nullptr);
      EXPECT_FALSE(report.holds());
      EXPECT_EQ(failing_checks(report), c.failing) << report.text();
      // Version 2 falls back to the common message when a case gives none of its own. A case run
      // for version 2 alone can leave the common one empty, as an empty text would be found in any
      // failure.
      const char* message = version == 2 && c.message_v2 != nullptr ? c.message_v2 : c.message;
      EXPECT_NE(report.first_failure().find(message), std::string::npos) << report.text();
    }
  }
}

TEST(Record, TheCommandLineAndTheSafeCallGiveTheSameReport) {
  {
    // Version 2 as well as version 1 below.
    TempFolder folder;
    write_record(folder.path(), nullptr, 2);
    const auto honest = run_cli({"verify", folder.path()});
    EXPECT_EQ(honest.status, 0) << honest.out;
    char* report = nullptr;
    expect_status(ectally_verify_record(folder.path().c_str(), 0, &report, nullptr), ECTALLY_OK);
    // The text is compared as a whole, so a check that is reported in other words or in another
    // order by one of the two ways in shows up here.
    EXPECT_EQ(take(report), honest.out);
  }
  TempFolder folder;
  write_record(folder.path(), nullptr);
  const auto honest = run_cli({"verify", folder.path()});
  EXPECT_EQ(honest.status, 0);
  EXPECT_EQ(honest.err, "");  // standard error is no terminal: no progress
  char* report = nullptr;
  ectally_error error{};
  expect_status(ectally_verify_record(folder.path().c_str(), 0, &report, &error), ECTALLY_OK);
  EXPECT_EQ(take(report), honest.out);
  EXPECT_EQ(honest.out.substr(honest.out.rfind("the record")),
            "the record verifies: every check holds\n");

  // Token 9, counted from 0, lies in option 3, whose tokens are 8 to 11. It is a parity, so the
  // flip exchanges 0 and 1.
  flip_token(folder.path() + "/ballots", 1, 9);
  const auto tampered = run_cli({"verify", folder.path()});
  // Status 4 means that the record was read and judged and does not verify. A folder that cannot
  // be read gives 1, as the loop below expects.
  EXPECT_EQ(tampered.status, 4);
  EXPECT_EQ(ectally_verify_record(folder.path().c_str(), 1, &report, &error), ECTALLY_E_PROOF);
  // A failing record still hands out its full report along with the error status, and the caller
  // has to take it as after a success.
  EXPECT_EQ(take(report), tampered.out);
  EXPECT_EQ(
      std::string(error.message).rfind("verify_record: ballot proofs: 1 of 6 ballots fail", 0), 0u)
      << error.message;

  // No folder, no record to judge: a file that cannot be read, not a failing record.
  for (const auto& [path, reason] :
       {std::pair{folder.path() + "/nothing", "No such file or directory"},
        std::pair{folder.path() + "/tally", "Not a directory"}}) {
    const auto missing = run_cli({"verify", path});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "ectally: cannot read '" + path + "': " + reason + "\n");
    EXPECT_EQ(ectally_verify_record(path.c_str(), 1, &report, &error), ECTALLY_E_READ);
    // Nothing was judged, so there is no report to take. The pointer held an earlier report and
    // must have been reset by the call.
    EXPECT_EQ(report, nullptr);
    EXPECT_EQ(std::string(error.message), "verify_record: cannot read '" + path + "': " + reason);
  }
}

#if defined(ECTALLY_FAIL_THREAD)
TEST(Record, WhenTheSystemRefusesThreadsTheStartedOnesVerifyDownToTheCallingThread) {
  TempFolder folder;
  write_record(folder.path(), nullptr);
  const auto all = run_cli({"verify", folder.path()});
  // The run with every thread available is the yardstick for the loop, so the test ends here if
  // that one fails.
  ASSERT_EQ(all.status, 0) << all.out;
  for (const char* started : {"0", "1", "3"}) {
    SCOPED_TRACE(started);
    RunOptions options;
    // The variable sets how many thread starts the preloaded library lets succeed. With 0, the
    // calling thread has to do the whole work.
    options.environment = {std::string("LD_PRELOAD=") + ECTALLY_FAIL_THREAD,
                           std::string("ECTALLY_THREADS_ALLOWED=") + started};
    const auto few = run_cli({"verify", folder.path()}, options);
    EXPECT_EQ(few.status, 0) << few.err;
    // The report has to be the same to the byte however few threads ran, so it may neither mention
    // the shortage nor depend on how the ballots were shared out.
    EXPECT_EQ(few.out, all.out);
  }
}
#endif

#if defined(ECTALLY_FIXED_RANDOM)
TEST(Record, ABrokenRandomSourceLetsNoForgedBallotProofThrough) {
  // A batch's weights come from the system's source: a source of zeros or of one constant
  // must not make every equation's weight zero or equal.
  TamperCase shifted{
      "",
      nullptr,
      [](RecordParts& p) { p.listed[2] = p.counted[2] = responses_shifted(p.listed[2]); },
      nullptr,
      {},
      ""};
  TempFolder folder;
  // The false record is made here, in the test's own process, with the ordinary random source.
  // Only the verifying child process runs with the replaced one.
  write_record(folder.path(), &shifted, 2);
  const struct {
    const char* name;
    std::vector<std::string> environment;
    int status;
    // This and `err` are looked for as parts of the output. An empty text is found in any output,
    // so the row then checks nothing in that column beyond what the status says.
    const char* out;
    const char* err;
  } cases[] = {
      {"zeros", {"ECTALLY_RANDOM_BYTE=0"}, 4, "ballots line 3: option 1: the proof", ""},
      {"a constant", {"ECTALLY_RANDOM_BYTE=0x5a"}, 4, "ballots line 3: option 1: the proof", ""},
      {"reads cut short", {"ECTALLY_RANDOM_SHORT=1"}, 2, "", "Entropy source failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.environment = c.environment;
    options.environment.push_back(std::string("LD_PRELOAD=") + ECTALLY_FIXED_RANDOM);
    const auto got = run_cli({"verify", folder.path()}, options);
    EXPECT_EQ(got.status, c.status) << got.out << got.err;
    EXPECT_NE(got.out.find(c.out), std::string::npos) << got.out;
    EXPECT_NE(got.err.find(c.err), std::string::npos) << got.err;
  }
}
#endif

TEST(Record, AFolderThatChangesWhileItIsReadNeverVerifies) {
  // The joint key and the ballots use a rogue third key, whose line swaps again and again with
  // the honest one that its key proof was made for. Read once, the line fails one check or the
  // other; read twice, it could pass both.
  TempFolder folder, side;
  TamperCase rogue{"",
                   [&](RecordParts& p) {
                     // The honest line is saved before the rogue one replaces it. The rogue line
                     // then enters the joint key, while the key proof on file still belongs to the
                     // honest line.
                     write_file(side.path() + "/honest", p.public_lines[2] + "\n");
                     p.public_lines[2] = rogue_public_line(election());
                     write_file(side.path() + "/rogue", p.public_lines[2] + "\n");
                   },
                   nullptr,
                   nullptr,
                   {},
                   ""};
  write_record(folder.path(), &rogue);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string target = folder.path() + "/trustee-3.public";
    const std::string spare = folder.path() + "/spare";
    for (std::size_t i = 0; !stop; ++i) {
      std::filesystem::remove(spare);
      // The new content is linked under a spare name and then renamed onto the target. A rename
      // replaces the name in one step, so a reader finds one whole line or the other and never a
      // missing or half-written file. Both folders are under /tmp, as a hard link cannot cross
      // file systems.
      std::filesystem::create_hard_link(side.path() + (i % 2 ? "/rogue" : "/honest"), spare);
      std::filesystem::rename(spare, target);
    }
  });
  // One run might happen to meet no swap at all, so the verification is repeated. Whichever line a
  // run reads, one of the two checks must fail.
  for (int run = 0; run < 60; ++run) {
    const record::RecordReport report = record::verify_record(folder.path(), 2, nullptr);
    EXPECT_FALSE(report.holds()) << "run " << run << "\n" << report.text();
  }
  // The thread uses both folders by reference, so it has to end before they are removed. The loop
  // above uses EXPECT, not ASSERT: leaving the test without the join would destroy a running
  // std::thread, which ends the program.
  stop = true;
  swapper.join();
}

TEST(Record, LongBallotLinesKeepTheMemoryBounded) {
  // 100000 options allow ballot lines of 36 MB: half a gigabyte of 30 MB lines (a sparse file, all
  // NUL bytes) on two threads is held a few lines at a time, not as a whole.
  for (const int version : {1, 2}) {
    SCOPED_TRACE("version " + std::to_string(version));
    TempFolder folder;
    write_record(folder.path(), nullptr, version);
    // The count is raised after the record is written for 3 options, because the longest line
    // accepted depends on it. With 3 options the lines below would be refused as too long before
    // their size mattered.
    write_file(folder.path() + "/option-count", "100000\n");
    {
      std::ofstream ballots(folder.path() + "/ballots", std::ios::binary | std::ios::trunc);
      for (std::streamoff line = 1; line <= 16; ++line) {
        // Writing one newline at each multiple of 31457280 bytes leaves holes that read as NUL
        // bytes and take almost no disk space. The sixteenth newline ends a file of 480 MiB and
        // one byte.
        ballots.seekp(line * 30 * 1024 * 1024);
        ballots << '\n';
      }
    }
    cpu_set_t all, two;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&two);
    // Takes the first two processors this process may use, not simply numbers 0 and 1, which might
    // be closed to it. Where only one is allowed, the set holds just that one.
    for (std::size_t cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &two);
        ++taken;
      }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);  // the child inherits it
    const auto run = run_cli({"verify", folder.path()});
    // Restored before the results are looked at, so that a failed expectation cannot leave later
    // tests of this process confined to two processors.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(run.status, 4);
    EXPECT_NE(run.out.find("FAIL  ballot proofs: 16 of 16 ballots fail; first: ballots line 1: "),
              std::string::npos)
        << run.out;
#if !defined(ECTALLY_SANITIZED)
    // The limit is 300 MiB for a ballots file of 480 MiB, so a verifier that held the whole file
    // would exceed it. Sanitizers use much memory of their own, which is why their builds skip the
    // measurement.
    EXPECT_LT(run.peak_kib, 300 * 1024);
#endif
  }
}

// A record whose one option got 100001 votes, past the plain tally's search bound: 100001
// ballots, each proved (made once per run, on every processor).
class LargeRecord : public ::testing::Test {
 protected:
  static constexpr int kVotes = 100001;

  // Making the ballots is the costly part, so it happens once for the suite. The folder gets every
  // file but the tally, which the test writes itself with the count it wants judged.
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    const ProvedElection election(1);
    // hardware_concurrency may return 0 when the number is not known, and at least one thread is
    // needed here.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> parts(threads);
    std::vector<std::thread> makers;
    for (unsigned t = 0; t < threads; ++t) {
      makers.emplace_back([&, t] {
        // Thread t makes ballots t, t + threads, t + 2 * threads and so on, so each number below
        // kVotes is made exactly once. With 4 threads, thread 0 makes 25001 ballots and the others
        // 25000 each.
        for (int i = static_cast<int>(t); i < kVotes; i += static_cast<int>(threads)) {
          const ProvedBallot b = election.ballot(1, 1);
          // Each thread appends to its own string, and the vector has its final size before the
          // first thread starts. That is why no lock is needed.
          parts[t] += b.ballot + " " + b.proof + "\n";
        }
      });
    }
    // The strings may be read only after every maker has ended.
    for (std::thread& maker : makers) maker.join();
    std::string ballots, lines;
    for (const std::string& part : parts) ballots += part;
    std::istringstream in(ballots);
    // Cuts each line down to the ballot, since addec takes ballots without their proofs.
    for (std::string line; std::getline(in, line);) lines += line.substr(0, pair_end(line)) + "\n";
    const std::string aggregate = take(::addec(lines.c_str(), 1));
    const ProvedPartial partial = election.partial(0, aggregate, 1);
    const std::string& f = folder_->path();
    write_file(f + "/params", election.params() + "\n");
    write_file(f + "/option-count", "1\n");
    write_file(f + "/joint-key", election.joint_key() + "\n");
    write_file(f + "/trustee-1.public", election.shares()[0].public_line + "\n");
    write_file(f + "/trustee-1.key-proof", election.shares()[0].key_proof + "\n");
    write_file(f + "/ballots", ballots);
    write_file(f + "/aggregate", aggregate + "\n");
    write_file(f + "/trustee-1.partial", partial.partial + "\n");
    write_file(f + "/trustee-1.partial-proof", partial.proof + "\n");
  }
  static void TearDownTestSuite() {
    // Deleting the object removes the folder from the disk; a static pointer left alone would not
    // do that.
    delete folder_;
    folder_ = nullptr;
  }
  // Where the ballot's two point token pairs end in its line.
  static std::size_t pair_end(const std::string& line) {
    std::size_t at = 0;
    // After four steps `at` is just behind the fourth space. For "a 0 b 1 proof" it is 8, and 7 is
    // returned, so the cut leaves "a 0 b 1". The line must have four spaces: without them find
    // gives npos, and adding 1 starts again from 0.
    for (int spaces = 0; spaces < 4; ++spaces) at = line.find(' ', at) + 1;
    return at - 1;
  }
  static TempFolder* folder_;
};

TempFolder* LargeRecord::folder_ = nullptr;

TEST_F(LargeRecord, TheTrueCountPastTheTallyBoundVerifiesAndTheBoundDoesNot) {
  const std::string& f = folder_->path();
  write_file(f + "/tally", "100001\n");
  // The tally file claims 100001, and the verifier has to confirm that number itself although the
  // plain tally's search stops short of it.
  const record::RecordReport report = record::verify_record(f, 0, nullptr);
  EXPECT_TRUE(report.holds()) << report.text();
  EXPECT_NE(report.text().find("ok    tally: equals tally of the aggregate and the 1 partial "
                               "decryption: 100001\n"),
            std::string::npos)
      << report.text();

  // One vote fewer replaces the earlier file in the shared folder. The report must give the true
  // count beside the claimed one and not merely say that none was found.
  write_file(f + "/tally", "100000\n");
  char* text = nullptr;
  ectally_error error{};
  EXPECT_EQ(ectally_verify_record(f.c_str(), 0, &text, &error), ECTALLY_E_PROOF);
  const std::string refused = take(text);
  EXPECT_NE(refused.find("FAIL  tally: tally line 1: option 1: \"100000\" where tally of them "
                         "gives 100001\n"),
            std::string::npos)
      << refused;
  EXPECT_EQ(std::string(error.message).rfind("verify_record: tally: ", 0), 0u) << error.message;
}

#if defined(ECTALLY_DEMO_PROGRAM)
TEST(Record, TheDemoElectionLeavesARecordThatVerifies) {
  TempFolder folder;
  const auto demo = run_program({ECTALLY_DEMO_PROGRAM, "40", folder.path()});
  // The trustees' secret files, which the demo keeps beside the record.
  std::filesystem::remove_all(folder.path() + "-secrets");
  // Checked after the secrets are removed, because ASSERT leaves the test at once. Their folder
  // lies beside the record, so TempFolder would not delete it.
  ASSERT_EQ(demo.status, 0) << demo.err;
  const auto verified = run_cli({"verify", folder.path()});
  EXPECT_EQ(verified.status, 0) << verified.out;
  EXPECT_NE(verified.out.find("ok    ballot proofs: 40 ballots of 4 options"), std::string::npos)
      << verified.out;
  EXPECT_EQ(verified.out.rfind("ok    election: record version 2, election ", 0), 0u)
      << verified.out;
}
#endif

namespace audited {

struct AuditedBallot {
  std::string line;   // the ballot's line in the ballots file
  std::string audit;  // its audit text
};

// Makes a ballot that can be opened later: its proof goes with it on the line, and the audit text
// is kept apart. The records these ballots are added to are of version 1, write_record's default.
AuditedBallot auditable(const std::string& params, const std::string& joint_key, int choice) {
  char* made[3] = {};
  expect_status(ectally_enc_audited(params.c_str(), nullptr, joint_key.c_str(), choice, kOptions,
                                    &made[0], &made[1], &made[2], nullptr),
                ECTALLY_OK);
  const std::string ballot = take(made[0]);
  const std::string proof = take(made[1]);
  return {ballot + " " + proof, take(made[2])};
}

std::string first_line(const std::string& path) {
  const std::string text = read_file(path);
  // Without a newline find gives npos, and substr then returns the whole text.
  return text.substr(0, text.find('\n'));
}

// Two audited ballots of the record's election, as the `audited` file holds them; `lie` makes
// the first one's audit text claim option 3 instead of 1.
void write_audited(const std::string& folder, bool lie, const std::string& extra = "") {
  // The params and the key come from the folder, so the ballots belong to the record as written,
  // after a case's earlier hooks.
  const std::string params = first_line(folder + "/params");
  const std::string key = first_line(folder + "/joint-key");
  const AuditedBallot first = auditable(params, key, 1);
  const AuditedBallot second = auditable(params, key, 0);
  // The audit text starts with the choice, a single digit here, so replacing the first character
  // changes the claim and leaves the rest as it was made.
  const std::string first_audit = lie ? "3" + first.audit.substr(1) : first.audit;
  write_file(folder + "/audited", first.line + " " + first_audit + "\n" + second.line + " " +
                                      second.audit + "\n" + extra);
}

}  // namespace audited

TEST(Record, AuditedBallotsMustOpenToTheirChoiceAndNeverBeCounted) {
  // The ballot that is audited and also cast, counted in the aggregate like any other.
  static audited::AuditedBallot cast;
  const std::vector<TamperCase> cases = {
      {"two audited ballots that open",
       nullptr,
       nullptr,
       [](const std::string& f) { audited::write_audited(f, false); },
       {},
       "ok    audited ballots: 2 audited ballots, each opens to its choice and none is counted\n"},
      {"an audit text that claims another choice",
       nullptr,
       nullptr,
       [](const std::string& f) { audited::write_audited(f, true); },
       {"audited ballots"},
       "1 of 2 audited ballots fail; first: audited line 1: audit text: option 1: the audit "
       "text's r and choice do not give the ballot's pair"},
      {"an audited line cut short",
       nullptr,
       nullptr,
       [](const std::string& f) { audited::write_audited(f, false, "AAAB 0\n"); },
       {"audited ballots"},
       "audited line 3: 2 tokens where 32 belong"},
      {"an audited ballot that is also counted",
       nullptr,
       [](RecordParts& p) {
         // Filled here and written to the audited file by the hook below, which runs later. It is
         // static so that both hooks can reach it without capturing anything.
         cast = audited::auditable(p.params, p.joint_key, 2);
         std::size_t at = 0;  // past the ballot's 4n tokens, where its proof begins
         // A ballot of 3 options has 12 tokens, so after twelve steps `at` stands at the first
         // token of the proof. The ballot ends one character earlier, before the space.
         for (int token = 0; token < 4 * kOptions; ++token) at = cast.line.find(' ', at) + 1;
         const ProvedBallot ballot{cast.line.substr(0, at - 1), cast.line.substr(at)};
         p.listed.push_back(ballot);
         p.counted.push_back(ballot);
       },
       [](const std::string& f) {
         write_file(f + "/audited", cast.line + " " + cast.audit + "\n");
       },
       {"audited ballots"},
       "audited line 1: the same ballot as ballots line 7: an audited ballot is counted"},
  };
  for (const TamperCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    write_record(folder.path(), &c);
    const record::RecordReport report = record::verify_record(folder.path(), 2, nullptr);
    // A case with no failing check expects a record that verifies, so one table serves both
    // outcomes.
    EXPECT_EQ(report.holds(), c.failing.empty());
    EXPECT_EQ(failing_checks(report), c.failing) << report.text();
    // Searched for in the whole report and not in the first failure, because the first case
    // expects the line of a check that holds.
    EXPECT_NE(report.text().find(c.message), std::string::npos) << report.text();
  }
}

TEST(Record, TheAuditCommandNamesTheOptionEachAuditedBallotOpensTo) {
  TempFolder folder;
  write_record(folder.path(), nullptr);
  const std::string params = audited::first_line(folder.path() + "/params");
  const std::string key = audited::first_line(folder.path() + "/joint-key");
  const audited::AuditedBallot two = audited::auditable(params, key, 2);
  const audited::AuditedBallot none = audited::auditable(params, key, 0);
  // The lines to audit come on standard input, and the folder supplies the election they are
  // judged against. A choice of 0 is reported as no option.
  const auto honest = run_cli({"audit", folder.path()}, two.line + " " + two.audit + "\n" +
                                                            none.line + " " + none.audit + "\n");
  EXPECT_EQ(honest.status, 0);
  EXPECT_EQ(honest.out, "line 1: option 2\nline 2: no option\n");
  EXPECT_EQ(honest.err, "");

  const auto lying =
      run_cli({"audit", folder.path()}, two.line + " 1" + two.audit.substr(1) + "\n");
  EXPECT_EQ(lying.status, 4);
  EXPECT_EQ(lying.out,
            "line 1: FAIL\nfirst failure: stdin line 1: audit text: option 1: the audit text's r "
            "and choice do not give the ballot's pair\n");

  const auto no_election = run_cli({"audit", folder.path() + "/nothing"}, "");
  EXPECT_EQ(no_election.status, 1);
  EXPECT_EQ(no_election.err,
            "ectally: cannot read '" + folder.path() + "/nothing': No such file or directory\n");
}

// A t-of-n record: 3 of 5 trustees, trustee 2's share to 4 complained of and answered with the
// right share, trustee 5's share to 1 complained of and never answered (5 is not qualified),
// and trustees 1, 3 and 4 decrypting.
struct ThresholdCase {
  std::size_t n = 5, t = 3;
  std::vector<BadShare> bad = {{2, 4, Answer::kRightShare}, {5, 1, Answer::kNone}};
  std::vector<std::size_t> decrypting = {1, 3, 4};
};

std::int32_t threshold_seed() {
  // Static, so each record takes the next number of one sequence and not the same first number
  // again. The mask keeps the low 31 bits, 0 to 2147483647, so the result is not negative.
  static SeededRandom random("RecordThreshold");
  return static_cast<std::int32_t>(random.next() & 0x7fffffff);
}

TEST(Record, AThresholdRecordVerifiesWithAReportLineForEachOfItsChecks) {
  const ThresholdCase c;
  ThresholdRecord made(c.n, c.t, kOptions, threshold_seed(), c.bad);
  // The choices count to 2 1 1, and the 0 votes for none; the tally line expected below ends in
  // those numbers.
  made.count({1, 2, 3, 1, 0}, c.decrypting);
  TempFolder folder;
  made.write(folder.path());
  const record::RecordReport report = record::verify_record(folder.path(), 2, nullptr);
  // The whole report is compared, which fixes the order of the checks and their wording. The
  // complaints check holds although trustee 5 fails, because qualified does not list that trustee.
  EXPECT_EQ(report.text(),
            "ok    election: record version 2, election " + made.id() +
                ", params and 3 options\n"
                "ok    dealing: a threshold of 3 of 5 trustees; the sealed shares only their "
                "receivers can open\n"
                "ok    commitment hashes: the commitment hashes of 5 trustees match their public "
                "lines and commitments\n"
                "ok    key proofs: the key share proofs of 5 trustees hold\n"
                "ok    coefficient proofs: the coefficient proofs of 5 trustees hold\n"
                "ok    complaints: 1 of 2 complaints answered by a share that holds; 1 trustee "
                "fails, left out of qualified; first: trustee-5.reveal-1: not there: "
                "trustee-1.complaint-5 has no answer\n"
                "ok    qualified: 1 2 3 4: the 4 trustees the dealing qualifies, at least the "
                "threshold 3\n"
                "ok    joint key: equals combpk of the 4 qualified public lines\n"
                "ok    ballot proofs: 5 ballots of 3 options, every proof holds\n"
                "ok    no ballot twice: 5 ballots, all different\n"
                "ok    aggregate: equals addec of the 5 ballots\n"
                "ok    partial proofs: the partial decryption proofs of 3 trustees hold against "
                "their verification keys, 3 options each\n"
                "ok    combined partial: equals the combination of the partial decryptions of "
                "trustees 1 3 4\n"
                "ok    tally: equals tally of the aggregate and the combined partial: 2 1 1\n"
                "the record verifies: every check holds\n");
  // The command line and the safe call report through the same verifier.
  const auto cli = run_cli({"verify", folder.path()});
  EXPECT_EQ(cli.status, 0);
  EXPECT_EQ(cli.out, report.text());
  char* text = nullptr;
  expect_status(ectally_verify_record(folder.path().c_str(), 1, &text, nullptr), ECTALLY_OK);
  EXPECT_EQ(take(text), report.text());
}

// A change of a threshold record after it is made, the checks it must fail (every other one
// must hold) and the message of the first.
struct ThresholdTamper {
  const char* name;
  ThresholdCase made;
  // Runs when the record has been made and counted but not yet written. It may be null where the
  // fault lies in how the record is made.
  std::function<void(ThresholdRecord&)> change;
  std::set<std::string> failing;
  // Starts with the name of the check, then a colon and its detail, and is matched against the
  // start of any failing check's line.
  std::string message;
};

TEST(Record, EachTamperedThresholdRecordFailsTheChecksItsFaultTouches) {
  using Files = std::map<std::string, std::string>;
  const ThresholdCase usual;
  // The checks that a trustee whose files fail, while qualified still lists it, leaves failing
  // besides its own: the joint key and the verification keys of the qualified differ.
  const std::set<std::string> listed = {"qualified", "joint key", "partial proofs",
                                        "combined partial"};
  // Adds the four names above to a case's own, so with({"complaints"}) expects five failing
  // checks.
  const auto with = [&](std::set<std::string> more) {
    more.insert(listed.begin(), listed.end());
    return more;
  };
  ThresholdCase too_few;  // trustees 3, 4 and 5 never answer: 2 are qualified
  // Trustee 5 does answer its complaint, but with a wrong share, which disqualifies it just as
  // silence does. Trustees 1 and 2 remain, fewer than the threshold of 3.
  too_few.bad = {{3, 1, Answer::kNone}, {4, 1, Answer::kNone}, {5, 2, Answer::kWrongShare}};
  too_few.decrypting = {1, 2};
  ThresholdCase four = usual;
  // One more than the threshold, so a single partial can be wrong and three good ones are still
  // left.
  four.decrypting = {1, 2, 3, 4};
  const std::vector<ThresholdTamper> cases = {
      {"commitments that differ from their hash", usual,
       [](ThresholdRecord& r) {
         // Trustee 3's commitments read well by themselves, so the fault shows in the comparison
         // with the hash and not in the reading.
         r.files()["trustee-2.commitments"] = r.files()["trustee-3.commitments"];
       },
       with({"commitment hashes"}),
       "commitment hashes: 1 of 5 trustees fails, and qualified lists it; first: "
       "trustee-2.commitment-hash line 1: differs from the hash of trustee-2.public and "
       "trustee-2.commitments"},
      {"a forged coefficient proof", usual,
       [](ThresholdRecord& r) {
         Files& f = r.files();
         f["trustee-3.commitment-proofs"] = f["trustee-1.commitment-proofs"];
       },
       with({"coefficient proofs"}),
       "coefficient proofs: 1 of 5 trustees fails, and qualified lists it; first: "
       "trustee-3.commitment-proofs line 1: coefficient 1: the proof of knowledge of its "
       "discrete log fails"},
      {"a complaint with no answer, its trustee still listed", usual,
       [](ThresholdRecord& r) { r.files()["trustee-3.complaint-1"] = "missing"; },
       with({"complaints"}),
       "complaints: 1 of 5 trustees fails, and qualified lists it; first: trustee-1.reveal-3: not "
       "there: trustee-3.complaint-1 has no answer"},
      // The accused answered it, and stays qualified; the record still does not verify.
      {"a complaint that is neither missing nor invalid",
       usual,
       [](ThresholdRecord& r) { r.files()["trustee-4.complaint-2"] = "lost"; },
       {"complaints"},
       "complaints: 1 complaint file does not read as missing or invalid; first: "
       "trustee-4.complaint-2 line 1: \"lost\" is neither missing nor invalid"},
      {"an unanswered complaint of two lines, its trustee still listed", usual,
       [](ThresholdRecord& r) { r.files()["trustee-3.complaint-1"] = "missing\nmissing"; },
       with({"complaints"}),
       "complaints: 1 complaint file does not read as missing or invalid; first: "
       "trustee-3.complaint-1 line 2: a second line; 1 of 5 trustees fails, and qualified lists "
       "it; first: trustee-1.reveal-3: not there: trustee-3.complaint-1 has no answer"},
      {"a wrong answer, its trustee still listed", usual,
       [](ThresholdRecord& r) {
         Files& f = r.files();
         // The answer is the first token of the key proof: it reads as a share but is not the one
         // dealt, so the test reaches the comparison with the commitments.
         f["trustee-2.reveal-4"] =
             f["trustee-2.key-proof"].substr(0, f["trustee-2.key-proof"].find(' '));
       },
       with({"complaints"}),
       "complaints: 1 of 5 trustees fails, and qualified lists it; first: trustee-2.reveal-4 line "
       "1: the share to trustee 4 does not hold against trustee 2's commitments"},
      {"a disqualified trustee listed",
       usual,
       [](ThresholdRecord& r) { r.files()["qualified"] = "1 2 3 4 5"; },
       {"complaints", "qualified"},
       "qualified: qualified line 1: lists trustee 5, whom the dealing disqualifies: "
       "trustee-5.reveal-1: not there: trustee-1.complaint-5 has no answer"},
      {"a qualified trustee left out",
       usual,
       [](ThresholdRecord& r) { r.files()["qualified"] = "1 2 4"; },
       {"qualified"},
       "qualified: qualified line 1: leaves out trustee 3, whom the dealing qualifies"},
      {"qualified out of order",
       usual,
       [](ThresholdRecord& r) { r.files()["qualified"] = "2 1 3 4"; },
       // Without the list, a trustee that fails cannot be shown to be left out.
       {"complaints", "qualified"},
       "qualified: qualified line 1: \"2 1 3 4\" is not trustee indices from 1 to 5"},
      {"no qualified file",
       usual,
       [](ThresholdRecord& r) { r.files().erase("qualified"); },
       {"complaints", "qualified"},
       "qualified: qualified: cannot be read: No such file or directory"},
      {"a trustee past the trustee count",
       usual,
       [](ThresholdRecord& r) { r.files()["trustee-6.public"] = r.files()["trustee-1.public"]; },
       {"dealing", "commitment hashes", "key proofs", "coefficient proofs", "complaints",
        "qualified", "joint key", "partial proofs", "combined partial"},
       "dealing: trustee-6.public: there, though trustee-count is 5"},
      // The trustees an opening left out, their round not done, are judged as disqualified.
      {"a trustee left out, still listed", usual,
       [](ThresholdRecord& r) { r.files()["left-out"] = "3"; }, with({"complaints"}),
       "qualified: qualified line 1: lists trustee 3, whom the dealing disqualifies: left-out line "
       "1: trustee 3 had not done 'check-shares' when the election opened without it"},
      {"a trustee left out whose round was done",
       usual,
       [](ThresholdRecord& r) {
         // The five files say that every trustee finished this round. Naming trustee 3 as left out
         // then contradicts them, and the whole dealing is refused, unlike in the case before,
         // where the files are absent.
         for (int k = 1; k <= 5; ++k)
           r.files()["trustee-" + std::to_string(k) + ".shares-checked"] = "checked";
         r.files()["left-out"] = "3";
       },
       {"dealing", "commitment hashes", "key proofs", "coefficient proofs", "complaints",
        "qualified", "joint key", "partial proofs", "combined partial"},
       "dealing: left-out line 1: names trustee 3, whose round of the dealing was done"},
      {"a left-out of no trustee indices",
       usual,
       [](ThresholdRecord& r) { r.files()["left-out"] = "3 3"; },
       {"dealing", "commitment hashes", "key proofs", "coefficient proofs", "complaints",
        "qualified", "joint key", "partial proofs", "combined partial"},
       "dealing: left-out line 1: \"3 3\" is not trustee indices from 1 to 5"},
      {"a shares-checked file of another word",
       usual,
       [](ThresholdRecord& r) { r.files()["trustee-2.shares-checked"] = "yes"; },
       {"dealing", "commitment hashes", "key proofs", "coefficient proofs", "complaints",
        "qualified", "joint key", "partial proofs", "combined partial"},
       "dealing: trustee-2.shares-checked line 1: \"yes\" is not the word checked"},
      {"fewer qualified than the threshold",
       too_few,
       nullptr,
       {"qualified", "partial proofs", "combined partial", "tally"},
       "qualified: qualified line 1: 2 trustees, fewer than the threshold 3: the election "
       "cannot open"},
      {"a joint key of every trustee",
       usual,
       [](ThresholdRecord& r) {
         // Combines all five keys, trustee 5's included, though the dealing disqualifies it. The
         // ballots were made for the key of the four, so their proofs fail under the replaced key
         // too.
         std::string lines;
         for (int k = 1; k <= 5; ++k)
           lines += r.files()["trustee-" + std::to_string(k) + ".public"] + "\n";
         r.files()["joint-key"] = take(::combpk(r.files()["params"].c_str(), lines.c_str()));
       },
       {"joint key", "ballot proofs", "partial proofs", "combined partial"},
       "joint key: joint-key line 1: differs from combpk of the 4 qualified public lines"},
      {"a wrong combined partial",
       usual,
       [](ThresholdRecord& r) { r.files()["combined-partial"] = r.files()["trustee-1.partial"]; },
       {"combined partial", "tally"},
       "combined partial: combined-partial line 1: differs from the combination of the partial "
       "decryptions of trustees 1 3 4"},
      {"a partial made with another secret, its proof and all",
       usual,
       [](ThresholdRecord& r) {
         // The partial and its proof are made anew with a secret one too high. They agree with
         // each other, and only trustee 3's verification key shows the difference. Two good
         // partials remain where three are needed.
         r.decrypt_with(3, proof::scalar_add(r.decryption_secret(3), proof::small_scalar(1)));
       },
       {"partial proofs", "combined partial"},
       "partial proofs: 2 of 3 partial decryptions hold, fewer than the threshold 3; 1 "
       "trustee's fails and is left out; first: trustee-3.partial-proof line 1: option 1"},
      {"a partial proof from another trustee",
       usual,
       [](ThresholdRecord& r) {
         Files& f = r.files();
         // The partial and its proof move together, so they still fit each other; what fails is
         // that they belong to trustee 1's key and not to trustee 3's.
         f["trustee-3.partial"] = f["trustee-1.partial"];
         f["trustee-3.partial-proof"] = f["trustee-1.partial-proof"];
       },
       {"partial proofs", "combined partial"},
       "partial proofs: 2 of 3 partial decryptions hold, fewer than the threshold 3; 1 "
       "trustee's fails and is left out; first: trustee-3.partial-proof line 1: option 1"},
      {"a partial of a trustee not qualified",
       usual,
       [](ThresholdRecord& r) {
         // Trustee 5 decrypts with its proper secret, so its being disqualified is the only
         // objection. Without trustee 1's files the partials of 3 and 4 are left, one short of the
         // threshold.
         r.decrypt_with(5, r.decryption_secret(5));
         Files& f = r.files();
         f.erase("trustee-1.partial");
         f.erase("trustee-1.partial-proof");
       },
       {"partial proofs", "combined partial"},
       "partial proofs: 2 of 3 partial decryptions hold, fewer than the threshold 3; 1 "
       "trustee's fails and is left out; first: trustee-5.partial: trustee 5 is not qualified"},
      // Any t partials that hold combine to the same: a wrong one among more is left out.
      {"a wrong partial among four",
       four,
       [](ThresholdRecord& r) {
         // One of four partials is false, and the three that remain meet the threshold, so the
         // record is expected to verify.
         r.decrypt_with(1, proof::scalar_add(r.decryption_secret(1), proof::small_scalar(1)));
       },
       {},
       ""},
  };
  for (const ThresholdTamper& c : cases) {
    SCOPED_TRACE(c.name);
    ThresholdRecord made(c.made.n, c.made.t, kOptions, threshold_seed(), c.made.bad);
    made.count({1, 2, 3, 3}, c.made.decrypting);
    // Null in the case with too few qualified trustees, whose fault is already in the bad shares
    // it was made with.
    if (c.change) c.change(made);
    TempFolder folder;
    made.write(folder.path());
    const record::RecordReport report = record::verify_record(folder.path(), 2, nullptr);
    EXPECT_EQ(failing_checks(report), c.failing) << report.text();
    // The message is the start of one failing check's line.
    bool found = c.failing.empty();
    // Begins as found when nothing should fail, since no failing line exists to match then.
    for (const record::RecordCheck& check : report.checks)
      if (!check.holds && (check.name + ": " + check.detail).rfind(c.message, 0) == 0) found = true;
    EXPECT_TRUE(found) << c.message << "\n" << report.text();
  }
}

// A t-of-n record is of version 2: without its version file (a version-1 record) the dealing
// is not judged, and nothing that rests on it holds.
TEST(Record, AThresholdFileInAVersion1RecordFailsTheDealing) {
  const ThresholdCase c;
  ThresholdRecord made(c.n, c.t, kOptions, threshold_seed(), c.bad);
  made.count({1, 2, 3}, c.decrypting);
  // Without these two files the folder reads as a version-1 record that still holds the files of a
  // threshold dealing.
  made.files().erase("version");
  made.files().erase("election-id");
  TempFolder folder;
  made.write(folder.path());
  const record::RecordReport report = record::verify_record(folder.path(), 2, nullptr);
  EXPECT_FALSE(report.holds());
  // The lines below index the first two checks, so the test has to stop here if there are fewer.
  ASSERT_GE(report.checks.size(), 2u) << report.text();
  EXPECT_TRUE(report.checks[0].holds) << report.text();
  EXPECT_EQ(report.checks[1].name, "dealing");
  EXPECT_FALSE(report.checks[1].holds);
  EXPECT_EQ(report.checks[1].detail,
            "threshold: a t-of-n record is of version 2, with a version file");
  // Only the checks named in the loop must be among the failing ones; the others are left open,
  // unlike in the table above, where the set is exact.
  const std::set<std::string> failing = failing_checks(report);
  for (const char* rests_on_it : {"commitment hashes", "key proofs", "coefficient proofs",
                                  "complaints", "qualified", "joint key", "partial proofs"})
    EXPECT_EQ(failing.count(rests_on_it), 1u) << rests_on_it << "\n" << report.text();
  EXPECT_EQ(run_cli({"verify", folder.path()}).status, 4);
}

// `qualified` is read once: its one text is what the trustee checks (is a failing trustee
// listed?) and the qualified check (is it the dealing's set?) both judge. While it swaps
// between the dealing's set and one that lists the disqualified trustee 5 as well, the two
// checks hold together or fail together; read twice, one could pass on each text.
TEST(Record, AThresholdRecordsQualifiedIsReadOnce) {
  const ThresholdCase c;
  ThresholdRecord made(c.n, c.t, kOptions, threshold_seed(), c.bad);
  made.count({1, 2, 3}, c.decrypting);
  TempFolder folder, side;
  made.write(folder.path());
  write_file(side.path() + "/honest", made.files()["qualified"] + "\n");
  // The honest text is "1 2 3 4" and the other one "1 2 3 4 5". Both are well-formed lists, so
  // what decides is who is listed and not how the file reads.
  write_file(side.path() + "/rogue", made.files()["qualified"] + " 5\n");
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    const std::string target = folder.path() + "/qualified";
    const std::string spare = folder.path() + "/spare";
    for (std::size_t i = 0; !stop; ++i) {
      std::filesystem::remove(spare);
      std::filesystem::create_hard_link(side.path() + (i % 2 ? "/rogue" : "/honest"), spare);
      // Replacing the file by a rename means that each reading finds one complete list, so a
      // disagreement between the checks can only come from reading twice.
      std::filesystem::rename(spare, target);
    }
  });
  for (int run = 0; run < 40; ++run) {
    const record::RecordReport report = record::verify_record(folder.path(), 2, nullptr);
    const std::set<std::string> failing = failing_checks(report);
    // Each count is 0 or 1, so equality means that both checks hold or both fail. Which of the two
    // it is depends on the text the run met, and both are accepted.
    EXPECT_EQ(failing.count("complaints"), failing.count("qualified")) << "run " << run << "\n"
                                                                       << report.text();
  }
  stop = true;
  // Joined before the two folders, declared earlier in the test, are removed.
  swapper.join();
}

TEST(Record, AThresholdRecordOfAnyTOfNVerifies) {
  // A row holds n, then t, the bad shares and the trustees who decrypt. {3, 2, {}, {2, 3}} is two
  // of three trustees, with trustee 1 taking no part in the decryption.
  struct Case {
    std::size_t n, t;
    std::vector<BadShare> bad;
    std::vector<std::size_t> decrypting;
  };
  const std::vector<Case> cases = {
      {3, 2, {}, {2, 3}},
      {2, 1, {}, {2}},
      {3, 3, {{1, 2, Answer::kRightShare}}, {1, 2, 3}},
      // A trustee whose answer fails is left out; of four partials the first three combine.
      {5, 3, {{4, 5, Answer::kWrongShare}}, {1, 2, 3, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " of " + std::to_string(c.n));
    ThresholdRecord made(c.n, c.t, kOptions, threshold_seed(), c.bad);
    // One vote for option 1, none for option 2 and two for option 3, whatever n and t are; the
    // tally line is expected to end in 1 0 2 for each row.
    made.count({3, 1, 3}, c.decrypting);
    TempFolder folder;
    made.write(folder.path());
    const record::RecordReport report = record::verify_record(folder.path(), 1, nullptr);
    EXPECT_TRUE(report.holds()) << report.text();
    EXPECT_NE(report.text().find(": 1 0 2\n"), std::string::npos) << report.text();
  }
}

}  // namespace
}  // namespace ectally::testing
