// Voter credentials: the code a voter types (its checksum catching every mistyped character and
// every swap of neighbours), the signing key and public credential derived from it in one
// election, and the Schnorr signature of a ballot; against tests/vectors/credential_vectors.txt,
// which tests/vectors/credential_vectors.py computes with Python's integers and hmac.
#include "proof/credential.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ectally.h"
#include "group/point_codec.h"
#include "proof/digest.h"
#include "proof/signature.h"
#include "proof/strict_text.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using Block = std::map<std::string, std::string>;

// The blocks keep the order of the vector file and of() preserves it among the blocks of one kind,
// so the tests may pick them by index. Each block needs a "kind" line: block.at throws for a block
// without one.
struct Vectors {
  std::string params;
  std::vector<Block> blocks;
  std::vector<Block> of(const std::string& kind) const {
    std::vector<Block> out;
    for (const Block& block : blocks)
      if (block.at("kind") == kind) out.push_back(block);
    return out;
  }
};

// The file is parsed on the first call and shared by all tests after it. A file that cannot be
// opened is reported as a failed expectation and leaves the vectors empty, so the tests' own
// checks on the number of blocks fail as well.
const Vectors& vectors() {
  static const Vectors loaded = [] {
    Vectors v;
    std::ifstream in(std::string(ECTALLY_SOURCE_DIR) + "/tests/vectors/credential_vectors.txt");
    EXPECT_TRUE(in) << "tests/vectors/credential_vectors.txt";
    std::string line;
    Block block;
    while (std::getline(in, line)) {
      // A comment line is passed over without ending the block it stands in.
      if (!line.empty() && line[0] == '#') continue;
      // A blank line ends a block. Several in a row must not store an empty block, since of()
      // would throw on its absent "kind".
      if (line.empty()) {
        if (!block.empty()) v.blocks.push_back(block);
        block.clear();
        continue;
      }
      // The first ": " divides the line, so a later one belongs to the value: in "kind: key" it
      // stands at 4 and the value starts at 6.
      const auto colon = line.find(": ");
      const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
      // The parameters belong to no block. They leave the current block as it was, so a blank line
      // straight after them stores nothing.
      if (line.substr(0, colon) == "params")
        v.params = value;
      else
        block[line.substr(0, colon)] = value;
    }
    // The last block has no blank line after it when the file ends on its last field.
    if (!block.empty()) v.blocks.push_back(block);
    return v;
  }();
  return loaded;
}

// Takes the digits in pairs, so "6120" gives the two bytes of "a ". A last digit without a partner
// is dropped, and a pair that does not start as a hexadecimal number makes stoi throw.
std::string unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// Each test gets its own curve and the generator g, read from the vector file's parameters by the
// same strict reader that the library uses for points.
class Credentials : public ::testing::Test {
 protected:
  Credentials() {
    std::vector<Point> points;
    // The parameters hold two points, of which only the first is kept. This is an EXPECT because
    // gtest's ASSERT macros return and cannot stand in a constructor; if the reading leaves no
    // points, at(0) below throws and the test fails there.
    EXPECT_EQ(proof::read_point_text(curve, vectors().params, 2, false, points), "");
    g = points.at(0);
  }

  // Reads a code that is meant to be valid. A refusal is recorded with the text but does not stop
  // the test, so the caller then goes on with whatever the code holds.
  proof::CredentialCode read(const std::string& text) {
    proof::CredentialCode code;
    EXPECT_EQ(proof::credential_code_problem(text, code), "") << text;
    return code;
  }

  // Gives a point the text form used in the vector file and in the library's lists, so that
  // credentials can be compared as strings.
  std::string credential_text(const Point& point) {
    Text text;
    append_point(text, curve, point);
    return {text.data(), text.size()};
  }

  Curve curve{Seeding::at_first_draw};
  Point g;
};

// Compared as a whole, so a change to the library's wording has to be made here too.
const std::string kChecksum =
    "the credential code's checksum fails: a character is mistyped, or two are swapped";

TEST_F(Credentials, CodesOfTheIndependentScriptAreWrittenAndReadBack) {
  ASSERT_EQ(vectors().of("code").size(), 4u);
  for (const Block& block : vectors().of("code")) {
    unsigned char symbols[proof::kCodeDataSymbols];
    std::size_t count = 0;
    for (std::size_t at = 0; at < block.at("symbols").size(); ++count) {
      const std::size_t end = block.at("symbols").find(' ', at);
      // stoi stops at the first space, so only the number at the start of the substring counts.
      symbols[count] = static_cast<unsigned char>(std::stoi(block.at("symbols").substr(at, end)));
      // Steps over the space, or to the end after the last number: in "3 17 5" the starts are 0, 2
      // and 5, and then 6 ends the loop.
      at = end == std::string::npos ? block.at("symbols").size() : end + 1;
    }
    ASSERT_EQ(count, proof::kCodeDataSymbols);
    EXPECT_EQ(proof::credential_code_of(symbols).text(), block.at("text"));
    EXPECT_EQ(read(block.at("text")).text(), block.at("text"));
  }
}

// Every single-character error is tried, rather than a sample: first each position with each other
// character of the alphabet, then each pair of neighbours swapped, dashes included.
TEST_F(Credentials, EveryMistypedCharacterAndEverySwapOfNeighboursIsCaught) {
  const std::string alphabet = proof::kCredentialAlphabet;
  for (const Block& block : vectors().of("code")) {
    const std::string code = block.at("text");
    std::size_t caught = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
      // A dash is left alone here because replacing it is refused as a missing dash, before the
      // checksum has a say.
      if (code[i] == '-') continue;
      for (const char wrong : alphabet) {
        if (wrong == code[i]) continue;
        std::string typo = code;
        typo[i] = wrong;
        proof::CredentialCode into;
        EXPECT_EQ(proof::credential_code_problem(typo, into), kChecksum) << typo;
        ++caught;
      }
    }
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
      // Swapping two equal characters gives the same valid code, which is rightly accepted.
      if (code[i] == code[i + 1]) continue;
      std::string swapped = code;
      std::swap(swapped[i], swapped[i + 1]);
      proof::CredentialCode into;
      // Only a refusal is asked for, not its wording: a swap across a dash puts a character where
      // the dash belongs and is refused for its form, while a swap inside a group fails the
      // checksum.
      EXPECT_NE(proof::credential_code_problem(swapped, into), "") << swapped;
      ++caught;
    }
    // Guards against loops that quietly do nothing. A code has 7 * 4 = 28 characters besides its
    // dashes, and each has 31 wrong values among the 32 of the alphabet, which makes 868; the
    // swaps come on top.
    EXPECT_GE(caught, 28u * 31u);
  }
}

// Nothing is repaired on reading: no trimming, no change of case, no dashes filled in, no
// look-alike letters taken for digits. Each row pins the exact message.
TEST_F(Credentials, OnlyTheCanonicalTextIsRead) {
  const std::string code = "0123-4567-89AB-CDEF-GHJK-MNPQ-RSCT";
  // Shared by the rows with I, L, O, U and lower-case i. The last gets this message and not the
  // one about capitals, because its capital is not in the alphabet either; the "a" in the first
  // row does have a capital there.
  const std::string other =
      "character 2 of the credential code is none of its characters "
      "(0-9, A-Z but I, L, O and U)";
  // Positions in the messages count from 1 and include the dashes, so the "a" of "0123-4567-89aB"
  // is character 13. The length is judged first: the row with a leading space replaces a character
  // instead of adding one, to stay at 34 and reach the check of characters.
  const struct {
    std::string typed, problem;
  } rows[] = {
      {"0123-4567-89aB-CDEF-GHJK-MNPQ-RSCT",
       "character 13 of the credential code is lower case: a code is written in capitals"},
      {"012345-67-89AB-CDEF-GHJK-MNPQ-RSCT", "character 5 of the credential code is no dash"},
      {"0123456789ABCDEFGHJKMNPQRSCT",
       "a credential code is 34 characters, 7 groups of 4 joined by dashes; this text is 28"},
      {code + "\n",
       "a credential code is 34 characters, 7 groups of 4 joined by dashes; this text is 35"},
      {" " + code.substr(1),
       "character 1 of the credential code is none of its characters "
       "(0-9, A-Z but I, L, O and U)"},
      {"0I23-4567-89AB-CDEF-GHJK-MNPQ-RSCT", other},
      {"0L23-4567-89AB-CDEF-GHJK-MNPQ-RSCT", other},
      {"0O23-4567-89AB-CDEF-GHJK-MNPQ-RSCT", other},
      {"0U23-4567-89AB-CDEF-GHJK-MNPQ-RSCT", other},
      {"0i23-4567-89AB-CDEF-GHJK-MNPQ-RSCT", other},
      {"0123-4567-89AB-CDEF-GHJK-MNPQ-RSCT", ""},
      {"0123-4567-89AB-CDEF-GHJK-MNPQ-RSTC", kChecksum},
      {"1023-4567-89AB-CDEF-GHJK-MNPQ-RSCT", kChecksum},
  };
  for (const auto& row : rows) {
    proof::CredentialCode into;
    EXPECT_EQ(proof::credential_code_problem(row.typed, into), row.problem) << row.typed;
  }
}

TEST_F(Credentials, DrawnCodesReadBackAndDiffer) {
  const proof::CredentialCode first = proof::draw_credential_code();
  const proof::CredentialCode second = proof::draw_credential_code();
  EXPECT_EQ(read(std::string(first.text())).text(), first.text());
  EXPECT_EQ(read(std::string(second.text())).text(), second.text());
  // Rests on the draws being random; two equal draws are possible in principle but not to be
  // expected.
  EXPECT_NE(first.text(), second.text());
}

TEST_F(Credentials, KeysAndPublicCredentialsAreTheIndependentScriptsAndDifferByElection) {
  const std::vector<Block> keys = vectors().of("key");
  // The order of these blocks matters: the comparisons at the end, and the test that tries another
  // voter's credential, pick them by index.
  ASSERT_EQ(keys.size(), 4u);
  for (const Block& block : keys) {
    proof::Scalar key;
    ASSERT_TRUE(proof::credential_key(read(block.at("code")), block.at("base_hash"), key));
    Text key_text;
    proof::append_scalar(key_text, key);
    EXPECT_EQ(std::string(key_text.data(), key_text.size()), block.at("key"));
    EXPECT_EQ(credential_text(proof::public_credential(curve, g, key)), block.at("credential"));
  }
  // The same code in another election, and another code in the same one.
  EXPECT_NE(keys[0].at("credential"), keys[1].at("credential"));
  EXPECT_NE(keys[0].at("credential"), keys[2].at("credential"));
}

// Checks signing in stages against the script: the signature text, then the bytes that go into the
// challenge, then verification. A failure thus shows whether the encoding or the arithmetic has
// drifted.
TEST_F(Credentials, SignaturesAreTheIndependentScriptsAndVerify) {
  const std::vector<Block> signatures = vectors().of("signature");
  ASSERT_EQ(signatures.size(), 4u);
  for (const Block& block : signatures) {
    proof::Scalar key;
    ASSERT_TRUE(proof::credential_key(read(block.at("code")), block.at("base_hash"), key));
    const std::string message = unhex(block.at("message"));
    const std::string extra = unhex(block.at("aux"));
    // The aux field must decode to at least bytes.size() bytes, since the loop indexes it up to
    // that length.
    proof::SignatureExtra bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(extra[i]);
    // sign_with takes the extra bytes from the caller, which makes the signature repeatable; sign
    // gives a different one on each call and could not be compared with a stored text.
    const Text signature = proof::sign_with(curve, g, block.at("base_hash"), key, message, bytes);
    EXPECT_EQ(std::string(signature.data(), signature.size()), block.at("signature"));
    // The last token of a signature is cut off at its last space. What remains is the text of the
    // commitment, which must read as exactly one point.
    const std::string r = block.at("signature").substr(0, block.at("signature").rfind(' '));
    std::vector<Point> commitment, credential;
    ASSERT_EQ(proof::read_point_text(curve, r, 1, false, commitment), "");
    ASSERT_EQ(proof::read_point_text(curve, block.at("credential"), 1, false, credential), "");
    const Text input = proof::signature_challenge_input(curve, block.at("base_hash"), credential[0],
                                                        commitment[0], message);
    EXPECT_EQ(std::string(input.data(), input.size()), block.at("challenge_bytes"));
    EXPECT_EQ(proof::signature_problem(curve, g, block.at("base_hash"), block.at("credential"),
                                       message, block.at("signature")),
              "");
  }
}

TEST_F(Credentials, ASignatureFailsOnEveryChangedByte) {
  const Block block = vectors().of("signature").at(0);
  const std::string base_hash = block.at("base_hash");
  const std::string credential = block.at("credential");
  const std::string message = unhex(block.at("message"));
  const std::string signature = block.at("signature");
  // The arguments are base hash, credential, message and signature, in that order; an empty result
  // means that the signature holds.
  const auto problem = [&](const std::string& b, const std::string& k, const std::string& m,
                           const std::string& s) {
    return proof::signature_problem(curve, g, b, k, m, s);
  };
  // The unchanged inputs must pass first, or the refusals below would prove nothing about the
  // changes.
  ASSERT_EQ(problem(base_hash, credential, message, signature), "");
  for (std::size_t i = 0; i < message.size(); ++i) {
    std::string changed = message;
    // Flipping the lowest bit changes the byte whatever its value.
    changed[i] = static_cast<char>(changed[i] ^ 1);
    EXPECT_EQ(problem(base_hash, credential, changed, signature),
              "signature: the signature does not hold")
        << "message byte " << i;
  }
  EXPECT_NE(problem(base_hash, credential, message + " ", signature), "");
  for (std::size_t i = 0; i < base_hash.size(); ++i) {
    std::string changed = base_hash;
    // The digit always changes and stays lower-case hexadecimal, so the base hash is still well
    // formed and the refusal has to come from the signature equation, as the exact message
    // demands.
    changed[i] = changed[i] == '0' ? '1' : '0';
    EXPECT_EQ(problem(changed, credential, message, signature),
              "signature: the signature does not hold")
        << "base hash digit " << i;
  }
  for (std::size_t i = 0; i < credential.size(); ++i) {
    std::string changed = credential;
    // The character always changes, but the text may then be malformed, name no valid point or
    // name a different one. The message depends on which, so only a refusal is expected; the same
    // goes for the signature's characters below.
    changed[i] = changed[i] == 'B' ? 'C' : 'B';
    EXPECT_NE(problem(base_hash, changed, message, signature), "") << "credential byte " << i;
  }
  // Another voter's credential, of the same election.
  EXPECT_EQ(problem(base_hash, vectors().of("key").at(2).at("credential"), message, signature),
            "signature: the signature does not hold");
  for (std::size_t i = 0; i < signature.size(); ++i) {
    std::string changed = signature;
    changed[i] = changed[i] == 'B' ? 'C' : 'B';
    EXPECT_NE(problem(base_hash, credential, message, changed), "") << "signature byte " << i;
  }
}

TEST_F(Credentials, NonCanonicalAndOffGroupInputsAreRefused) {
  const std::vector<Block> refused = vectors().of("refused");
  ASSERT_EQ(refused.size(), 9u);
  // The reason field takes no part in the check and is only printed when an input is wrongly
  // accepted.
  for (const Block& block : refused)
    EXPECT_NE(proof::signature_problem(curve, g, block.at("base_hash"), block.at("credential"),
                                       unhex(block.at("message")), block.at("signature")),
              "")
        << block.at("reason");
  const Block good = vectors().of("signature").at(0);
  const std::string message = unhex(good.at("message"));
  // Each row spoils one field and keeps the good message and signature, and the expected text says
  // which field gets the blame. The leading space in " 0" makes an empty first token, and the
  // upper-case hash shows that digits are not folded to lower case.
  const struct {
    std::string base_hash, credential, problem;
  } rows[] = {
      {good.at("base_hash"), " 0", "credential: token 1 (\"\"): "},
      {good.at("base_hash"), good.at("credential") + " ", "credential: "},
      {"C27F25E3C08B92AA013F9DE34DA10289A28529E9A3F8DFC4BB2CA0F0C87D9CC4", good.at("credential"),
       "base hash: "},
      {good.at("base_hash").substr(1), good.at("credential"), "base hash: "},
  };
  for (const auto& row : rows) {
    const std::string problem = proof::signature_problem(curve, g, row.base_hash, row.credential,
                                                         message, good.at("signature"));
    EXPECT_EQ(problem.substr(0, row.problem.size()), row.problem) << row.credential;
    // The row gives only the start of the message; something must follow it that explains the
    // refusal.
    EXPECT_GT(problem.size(), row.problem.size());
  }
}

TEST_F(Credentials, ADrawnSignatureVerifiesAndDiffersEachTime) {
  const Block block = vectors().of("key").at(0);
  proof::Scalar key;
  ASSERT_TRUE(proof::credential_key(read(block.at("code")), block.at("base_hash"), key));
  const Text first = proof::sign(curve, g, block.at("base_hash"), key, "a ballot");
  const Text second = proof::sign(curve, g, block.at("base_hash"), key, "a ballot");
  // Key, election and message are the same in both calls, so the difference can only come from
  // what sign draws for itself.
  EXPECT_NE(first, second);
  for (const Text& signature : {first, second})
    EXPECT_EQ(proof::signature_problem(curve, g, block.at("base_hash"), block.at("credential"),
                                       "a ballot", {signature.data(), signature.size()}),
              "");
}

// A final newline adds no empty line: "a\nb\n" gives two lines and an empty text gives none. The
// tests below rely on this when they count codes and credentials.
std::vector<std::string> lines_of(const char* text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(Credentials, TheCallMakesCodesAndTheSortedListOfTheirPublicCredentials) {
  const std::string base_hash = vectors().of("key").at(0).at("base_hash");
  char* codes = nullptr;
  char* list = nullptr;
  ectally_error error{};
  ASSERT_EQ(ectally_credentials_make(vectors().params.c_str(), base_hash.c_str(), 5, &codes, &list,
                                     &error),
            ECTALLY_OK)
      << error.message;
  const std::vector<std::string> code_lines = lines_of(codes);
  const std::vector<std::string> credential_lines = lines_of(list);
  // Every code, the last included, ends in a newline: at 34 characters a code, 5 * 35 = 175 bytes.
  EXPECT_EQ(std::string(codes).size(), 5 * (proof::kCodeLength + 1));
  EXPECT_EQ(std::string(list).back(), '\n');
  // Both buffers were handed over by the call and go back through ectally_free, which must come
  // after the lines are copied out of them.
  ectally_free(codes);
  ectally_free(list);
  ASSERT_EQ(code_lines.size(), 5u);
  ASSERT_EQ(credential_lines.size(), 5u);
  EXPECT_TRUE(std::is_sorted(credential_lines.begin(), credential_lines.end()));
  std::set<std::string> expected;
  for (const std::string& line : code_lines) {
    proof::Scalar key;
    ASSERT_TRUE(proof::credential_key(read(line), base_hash, key));
    expected.insert(credential_text(proof::public_credential(curve, g, key)));
  }
  // The list is sorted by credential, so its line k need not belong to code k; the two sides are
  // compared as sets. With five lines on each side, a repeated or foreign credential would show.
  EXPECT_EQ(expected, std::set<std::string>(credential_lines.begin(), credential_lines.end()));
}

TEST_F(Credentials, TheCallRefusesWhatItCannotUseAndHandsOverNothing) {
  const std::string params = vectors().params;
  const std::string base_hash = vectors().of("key").at(0).at("base_hash");
  // The expected message blames character 1, so the vector's base hash has to start with a letter
  // for this row to hold.
  std::string upper = base_hash;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  // The message column is a prefix, and the empty one in the last row accepts any wording. That
  // row drops the last token of the parameters.
  const struct {
    std::string params, base_hash;
    std::size_t voters;
    ectally_status status;
    std::string message;
  } rows[] = {
      {params, base_hash, 0, ECTALLY_E_ARGUMENT,
       "credentials_make: 0 voters: a set holds 1 to 10000000"},
      {params, base_hash, 10000001, ECTALLY_E_ARGUMENT,
       "credentials_make: 10000001 voters: a set holds 1 to 10000000"},
      {params, upper, 1, ECTALLY_E_INVALID,
       "credentials_make: base_hash: character 1 is not a lower-case hexadecimal digit"},
      {params, base_hash.substr(2), 1, ECTALLY_E_INVALID, "credentials_make: base_hash: "},
      {params.substr(0, params.rfind(' ')), base_hash, 1, ECTALLY_E_INVALID, ""},
  };
  for (const auto& row : rows) {
    // The pointers start out non-null, so finding null afterwards shows that the refused call set
    // them itself. The value is never dereferenced.
    char* codes = reinterpret_cast<char*>(1);
    char* list = reinterpret_cast<char*>(1);
    ectally_error error{};
    EXPECT_EQ(ectally_credentials_make(row.params.c_str(), row.base_hash.c_str(), row.voters,
                                       &codes, &list, &error),
              row.status)
        << row.message;
    EXPECT_EQ(std::string(error.message).substr(0, row.message.size()), row.message);
    EXPECT_EQ(codes, nullptr);
    EXPECT_EQ(list, nullptr);
  }
}

TEST_F(Credentials, TheCommandWritesOneSecretFilePerCodeAndTheSortedListAndLeavesNoneOnFailure) {
  namespace fs = std::filesystem;
  // The process number keeps test runs that share the temporary directory apart; a folder left
  // under the same number is removed first.
  const fs::path folder =
      fs::temp_directory_path() / ("credential_test_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "codes");
  const std::string params = (folder / "params").string();
  // The unnamed stream is destroyed at the end of this statement, which writes the file out before
  // the command reads it.
  std::ofstream(params) << vectors().params << "\n";
  const std::string base_hash = vectors().of("key").at(0).at("base_hash");
  const std::string codes = (folder / "codes").string();
  const auto make = [&](const std::string& count, const std::string& hash) {
    return testing::run_cli(
        {"credentials", "make", count, "--params", params, "--base-hash", hash, "--out", codes});
  };
  const testing::Run made = make("12", base_hash);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<std::string> list = lines_of(made.out.c_str());
  ASSERT_EQ(list.size(), 12u);
  EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
  std::set<std::string> expected;
  for (int k = 1; k <= 12; ++k) {
    // The numbers are padded to the width of the count: with 12 codes the files run from
    // credential-01 to credential-12, while the run with 3 codes below uses credential-1 to
    // credential-3.
    const fs::path file =
        folder / "codes" / ((k < 10 ? "credential-0" : "credential-") + std::to_string(k));
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0) << file;
    // The mask keeps the permission bits and drops the file type: the owner may read and write,
    // nobody else may do anything.
    EXPECT_EQ(status.st_mode & 0777, 0600u) << file;
    std::ifstream in(file);
    std::string code;
    std::getline(in, code);
    proof::Scalar key;
    ASSERT_TRUE(proof::credential_key(read(code), base_hash, key));
    expected.insert(credential_text(proof::public_credential(curve, g, key)));
  }
  EXPECT_EQ(expected, std::set<std::string>(list.begin(), list.end()));
  // The digest covers the command's standard output byte for byte, final newline included, so the
  // printed list can be checked against this line.
  EXPECT_EQ(made.err, "credentials: 12 codes in " + codes +
                          "/credential-*, one a file, mode 0600; the list's SHA-256: " +
                          proof::sha256_hex(made.out, "test") + "\n");

  // Refused: over files that exist (those stay as they were), and a hash not as written.
  fs::remove(folder / "codes" / "credential-07");
  // One file has been removed, so the second run meets eleven old ones. It must stop at
  // credential-01, and the gap at credential-07 shows that it put nothing of its own there.
  const testing::Run again = make("12", base_hash);
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "ectally: " + codes + "/credential-01: File exists\n");
  EXPECT_FALSE(fs::exists(folder / "codes" / "credential-07"));
  fs::remove_all(folder / "codes");
  fs::create_directories(folder / "codes");
  // A directory under the third name makes the run fail on its last code, so that anything already
  // written for the first two has to be gone afterwards.
  fs::create_directory(folder / "codes" / "credential-3");
  const testing::Run blocked = make("3", base_hash);
  EXPECT_EQ(blocked.status, 2);
  EXPECT_EQ(blocked.err, "ectally: " + codes + "/credential-3: File exists\n");
  EXPECT_FALSE(fs::exists(folder / "codes" / "credential-1"));
  EXPECT_FALSE(fs::exists(folder / "codes" / "credential-2"));
  // The directory credential-3 is still there but does not matter for 2 codes, so the refusal
  // comes from the base hash, which is one digit short.
  const testing::Run wrong = make("2", base_hash.substr(1));
  EXPECT_EQ(wrong.status, 2);
  // rfind with position 0 can only match at the start, so this tests the beginning of the message
  // and leaves its end open.
  EXPECT_EQ(wrong.err.rfind("ectally: credentials_write: base_hash: ", 0), 0u) << wrong.err;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace ectally
