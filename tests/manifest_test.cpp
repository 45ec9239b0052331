// The election manifest: the texts its reader takes and those it refuses (each with its line
// and message), through the C call and the command line; the round trip of reader and writer;
// and the base hash against a vector worked out with Python's hashlib.
#include "record/manifest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/verdict.h"
#include "ectally_manifest.h"
#include "proof/base_hash.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

// 64 lower-case hexadecimal digits, the form the reader asks of a credentials line. It is defined
// above kLines and kText because all three are built at start-up in the order they stand here,
// each from the one before.
const std::string kCredentials = "9f8f60264a92a01d2fe69c38d4d41e0760795e47a187fcc9762d21e1f6ef75f2";

// Three contests: one of three, up to two of three, and up to four votes over two options at
// most two each.
const std::vector<std::string> kLines = {
    "ectally-manifest-1",           // 1
    "label Spring election 2027",   // 2
    "trustees 3",                   // 3
    "threshold 2",                  // 4
    "credentials " + kCredentials,  // 5
    "contest Mayor",                // 6
    "select 1 1",                   // 7
    "option Alice",                 // 8
    "option Bob",                   // 9
    "option Carol",                 // 10
    "contest Council",              // 11
    "select 0 2",                   // 12
    "option Dan",                   // 13
    "option Eve",                   // 14
    "option Fay",                   // 15
    "contest Budget",               // 16
    "select 0 4",                   // 17
    "cumulative 2",                 // 18
    "option Parks",                 // 19
    "option Roads",                 // 20
    "end",                          // 21
};

// Ends the last line with a line feed as well, as the reader demands. Cutting one byte off the
// result therefore gives the text that is refused for ending without a line feed.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The 21-line text that most cases start from. The tables name a line by its number in kLines, so
// a line added there shifts the numbers in the edits and in the expected messages alike.
const std::string kText = joined(kLines);

// The text with line `number` (from 1) replaced, taken out, or another put before it.
std::string replaced(std::size_t number, const std::string& line) {
  // Works on a copy, so kLines stays as it is for the next case. The number must be from 1 to 21:
  // 0 would wrap round in the unsigned subtraction, and a larger one would index past the end.
  std::vector<std::string> lines = kLines;
  lines[number - 1] = line;
  return joined(lines);
}
std::string removed(std::size_t first, std::size_t last) {
  std::vector<std::string> lines = kLines;
  lines.erase(lines.begin() + static_cast<long>(first - 1),
              lines.begin() + static_cast<long>(last));
  return joined(lines);
}
std::string inserted(std::size_t number, const std::string& line) {
  std::vector<std::string> lines = kLines;
  lines.insert(lines.begin() + static_cast<long>(number - 1), line);
  return joined(lines);
}

const std::string kMinimal =
    "ectally-manifest-1\nlabel Poll\ntrustees 1\nthreshold 1\ncontest Poll\nselect 1 1\noption "
    "Yes\nend\n";

// A manifest of `contests` contests of `options` options each, named by number.
std::string many(std::size_t contests, std::size_t options) {
  std::string text = "ectally-manifest-1\nlabel Many\ntrustees 1000\nthreshold 1000\n";
  for (std::size_t c = 1; c <= contests; ++c) {
    text += "contest C" + std::to_string(c) + "\nselect 0 1\n";
    // The option names start again from O1 in each contest. The reader takes that, since it
    // refuses a repeated option name within one contest and not across contests.
    for (std::size_t o = 1; o <= options; ++o) text += "option O" + std::to_string(o) + "\n";
  }
  return text + "end\n";
}

struct Checked {
  ectally_status status;
  std::string said;  // the summary, or the error's message
};

Checked check(const std::string& text) {
  // Starts as a pointer that is not null, so that the null expected after a refusal shows the call
  // itself wrote it. Starting from null, the check would pass even if the call left the result
  // untouched.
  char* summary = reinterpret_cast<char*>(1);
  ectally_error error{};
  const ectally_status status = ectally_manifest_check(text.data(), text.size(), &summary, &error);
  // The text is copied into the std::string here, before ectally_free below releases the summary.
  // The summary may be read only when the status is ECTALLY_OK, as it is null otherwise.
  Checked checked{status, status == ECTALLY_OK ? summary : error.message};
  if (status != ECTALLY_OK) {
    EXPECT_EQ(summary, nullptr);
  }
  ectally_free(summary);
  return checked;
}

// Each text goes through the C call for its summary and then through the C++ reader and writer for
// its bytes. The limits are met exactly here and passed by one in the refusal test below: a name
// of 1000 bytes against 1001, 1000 contests against 1001, 100000 options against 100001.
TEST(Manifest, TheReaderTakesEachTextItsWriterMakes) {
  const std::string alice(1000, 'a');
  const struct {
    std::string text;
    std::string summary;
  } cases[] = {
      {kText, "3 contests, 8 options; any 2 of 3 trustees decrypt; the voters of credential list " +
                  kCredentials},
      {removed(5, 5), "3 contests, 8 options; any 2 of 3 trustees decrypt; open to every voter"},
      {replaced(4, "threshold 3"),
       "3 contests, 8 options; all 3 trustees decrypt; the voters of credential list " +
           kCredentials},
      {kMinimal, "1 contest, 1 option; 1 trustee decrypts; open to every voter"},
      // A line feed, a backslash and a tab escaped; UTF-8 of two, three and four bytes as it is.
      {replaced(2, "label Z\xc3\xbcrich \\\\ zwei\\nZeilen\\x09\xe2\x82\xac \xf0\x9f\x97\xb3"),
       "3 contests, 8 options; any 2 of 3 trustees decrypt; the voters of credential list " +
           kCredentials},
      // Every limit at its edge: a name of 1000 bytes, 1000 trustees, the most votes the options
      // allow, 1000 contests, 100000 options.
      {replaced(9, "option " + alice),
       "3 contests, 8 options; any 2 of 3 trustees decrypt; "
       "the voters of credential list " +
           kCredentials},
      {replaced(7, "select 0 3"),
       "3 contests, 8 options; any 2 of 3 trustees decrypt; the "
       "voters of credential list " +
           kCredentials},
      {many(1000, 1),
       "1000 contests, 1000 options; all 1000 trustees decrypt; open to every voter"},
      {many(1, 100000),
       "1 contest, 100000 options; all 1000 trustees decrypt; open to every voter"},
  };
  for (const auto& c : cases) {
    // Cut to 200 bytes because the text with 100000 options is over a megabyte long and would bury
    // the failure in the trace.
    SCOPED_TRACE(c.text.substr(0, 200));
    const Checked checked = check(c.text);
    EXPECT_EQ(checked.status, ECTALLY_OK);
    EXPECT_EQ(checked.said, c.summary);
    // Its one form: the writer gives back the very bytes.
    EXPECT_EQ(record::write_manifest(record::parse_manifest(c.text)), c.text);
  }
}

TEST(Manifest, EveryOtherTextIsRefusedNamingItsLineAndToken) {
  // The message quotes the first 40 characters of a long value and then three dots. Just the first
  // four characters of the digest are replaced in the case that uses this, and the leading 9 is a
  // valid digit, so the fault is found at character 2, the F.
  const std::string hash_upper = "9F86d081884c7d659a2feaa0c55ad015a3bf4f1b";
  // Byte numbers count from 1 at the start of the line, keyword included: in "option Bob " the
  // name fills bytes 8 to 10 and the space is byte 11. The text with a zero byte is given its
  // length, 11, since a string made from the bare literal would stop at the zero. A \x escape in a
  // C++ literal swallows every hexadecimal digit after it, so the character that follows one here
  // must not be a digit or a letter from a to f.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "manifest line 1: the text is empty where ectally-manifest-1 belongs"},
      {replaced(1, "ectally-manifest-2"),
       "manifest line 1: \"ectally-manifest-2\": a manifest of another version; this one reads "
       "ectally-manifest-1"},
      {replaced(1, "manifest"),
       "manifest line 1: \"manifest\" where ectally-manifest-1, a manifest's first line, belongs"},
      {kText.substr(0, kText.size() - 1),
       "manifest line 21: the text ends without a line feed after this line"},
      {replaced(2, "label Spring\r"),
       "manifest line 2: byte 13: the control byte 0x0d as it is (a Windows line ending?); a "
       "name writes it \\x0d"},
      {replaced(2, "label"),
       "manifest line 2: label: nothing after it, where one space and its value belong"},
      {replaced(2, "label "), "manifest line 2: an empty name"},
      {replaced(3, "trustees 03"),
       "manifest line 3: trustees \"03\": not a decimal as written (digits only, no leading zero)"},
      {replaced(3, "trustees +3"),
       "manifest line 3: trustees \"+3\": not a decimal as written (digits only, no leading zero)"},
      {replaced(3, "trustees 1001"), "manifest line 3: trustees \"1001\": not from 1 to 1000"},
      {replaced(3, "trustees 0"), "manifest line 3: trustees \"0\": not from 1 to 1000"},
      {replaced(3, "trustee 3"), "manifest line 3: \"trustee\" where trustees belongs"},
      {replaced(4, "threshold 4"), "manifest line 4: threshold 4: above the 3 trustees"},
      {replaced(5, "credentials 9F86" + kCredentials.substr(4)),
       "manifest line 5: credentials \"" + hash_upper +
           "...\": character 2 is not a lower-case hexadecimal digit"},
      {replaced(5, "credentials abc"),
       "manifest line 5: credentials \"abc\": 3 characters where 64 hexadecimal digits belong"},
      {joined({kLines[0], kLines[1], kLines[2], kLines[3], "end"}),
       "manifest line 5: \"end\" where credentials or contest belongs"},
      {replaced(6, "contest Council"),
       "manifest line 11: contest \"Council\": a name another contest has too"},
      {replaced(7, "select 2 1"), "manifest line 7: select 2 1: the least above the most"},
      {replaced(7, "select 0 0"), "manifest line 7: select \"0\": not from 1 to 100000000"},
      {replaced(7, "select 1"),
       "manifest line 7: select \"1\": not two decimals after single spaces, MIN MAX"},
      {replaced(7, "select 1  1"),
       "manifest line 7: select \"1  1\": not two decimals after single spaces, MIN MAX"},
      {replaced(7, "select 1 4"),
       "manifest line 7: select 1 4: the most above the 3 votes its 3 options allow"},
      {replaced(17, "select 0 5"),
       "manifest line 17: select 0 5: the most above the 4 votes its 2 options allow at 2 each"},
      {replaced(18, "cumulative 1"), "manifest line 18: cumulative \"1\": not from 2 to 1000"},
      {inserted(19, "cumulative 2"), "manifest line 19: \"cumulative\" where option belongs"},
      {removed(8, 10), "manifest line 8: \"contest\" where cumulative or option belongs"},
      {replaced(9, "option Alice"),
       "manifest line 9: option \"Alice\": a name another option of this contest has too"},
      {replaced(9, "option  Bob"), "manifest line 9: byte 8: the name begins with a space"},
      {replaced(9, "option Bob "), "manifest line 9: byte 11: the name ends with a space"},
      {replaced(9, "option B\\tob"),
       "manifest line 9: byte 9: \"\\t\": no escape of a name (\\n, \\\\, or \\x and two "
       "lower-case hex digits)"},
      {replaced(9, "option Bob\\"),
       "manifest line 9: byte 11: \"\\\": no escape of a name (\\n, \\\\, or \\x and two "
       "lower-case hex digits)"},
      {replaced(9, "option B\\x0D"),
       "manifest line 9: byte 9: \"\\x0D\": no escape of a name (\\n, \\\\, or \\x and two "
       "lower-case hex digits)"},
      {replaced(9, "option B\\x41"),
       "manifest line 9: byte 9: \"\\x41\": 0x41 is no control byte, and is written as it is"},
      {replaced(9, "option B\\x0a"),
       "manifest line 9: byte 9: \"\\x0a\": a line feed is written \\n"},
      {replaced(9, "option B\x01ob"),
       "manifest line 9: byte 9: the control byte 0x01 as it is; a name writes it \\x01"},
      {replaced(9, std::string("option B\0ob", 11)),
       "manifest line 9: byte 9: the control byte 0x00 as it is; a name writes it \\x00"},
      {replaced(9, "option B\x7fob"),
       "manifest line 9: byte 9: the control byte 0x7f as it is; a name writes it \\x7f"},
      // UTF-8: a lead without its continuation, an overlong form, a surrogate, past U+10FFFF,
      // a continuation alone.
      {replaced(9, "option B\xc3("),
       "manifest line 9: byte 9: 0xc3 begins no valid UTF-8 character"},
      {replaced(9, "option B\xc0\xaf"),
       "manifest line 9: byte 9: 0xc0 begins no valid UTF-8 character"},
      {replaced(9, "option B\xe0\x80\xaf"),
       "manifest line 9: byte 9: 0xe0 begins no valid UTF-8 character"},
      {replaced(9, "option B\xed\xa0\x80"),
       "manifest line 9: byte 9: 0xed begins no valid UTF-8 character"},
      {replaced(9, "option B\xf4\x90\x80\x80"),
       "manifest line 9: byte 9: 0xf4 begins no valid UTF-8 character"},
      {replaced(9, "option B\x80"),
       "manifest line 9: byte 9: 0x80 begins no valid UTF-8 character"},
      {replaced(9, "option " + std::string(1001, 'b')),
       "manifest line 9: a name of 1001 bytes, more than 1000"},
      {inserted(8, ""), "manifest line 8: an empty line where cumulative or option belongs"},
      {replaced(9, "opt Bob"), "manifest line 9: \"opt\" where option, contest or end belongs"},
      {removed(21, 21), "manifest line 21: the text ends where option, contest or end belongs"},
      {kText + "option Z\n", "manifest line 22: \"option Z\": a line after end"},
      {kText + "\n", "manifest line 22: an empty line after end"},
      {many(1001, 1), "manifest line 3005: a contest more than the 1000 a manifest may hold"},
      {many(1, 100001), "manifest line 100007: an option more than the 100000 a manifest may hold"},
      {"ectally-manifest-1\n" + std::string(16 * 1024 * 1024, 'x'),
       "manifest line 2: the text runs past the 16777216 bytes a manifest may hold"},
  };
  for (const auto& c : cases) {
    // The message, not the text, marks the case: the last text is 19 bytes of first line and
    // 16777216 more.
    SCOPED_TRACE(c.message);
    const Checked checked = check(c.text);
    EXPECT_EQ(checked.status, ECTALLY_E_INVALID);
    EXPECT_EQ(checked.said, c.message);
  }
}

TEST(Manifest, TheCallRefusesNullArguments) {
  char* summary = nullptr;
  ectally_error error{};
  // The length is 0 here, so a null text is refused even when there would be nothing to read from
  // it. The second call has a valid text and lacks the place for the result.
  EXPECT_EQ(ectally_manifest_check(nullptr, 0, &summary, &error), ECTALLY_E_NULL_ARGUMENT);
  EXPECT_EQ(ectally_manifest_check(kMinimal.data(), kMinimal.size(), nullptr, &error),
            ECTALLY_E_NULL_ARGUMENT);
}

// Any name of UTF-8 characters, control bytes among them: the writer's text reads back as the
// same manifest, and is written again byte for byte.
TEST(Manifest, RandomManifestsReadBackAsWritten) {
  // A new seed for each run covers new manifests over time. The trace prints it with a failure;
  // setting it here by hand repeats the run, given the same standard library, as the
  // distribution's algorithm is not fixed by the standard.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Both ends are included, so low must not be above high. All draws share one generator, and
  // adding or moving a draw changes every manifest after it for the same seed.
  const auto draw = [&](std::uint32_t low, std::uint32_t high) {
    return std::uniform_int_distribution<std::uint32_t>(low, high)(random);
  };
  // Encodes a code point in one to four bytes: the lead byte carries the top bits and each further
  // byte six more. 0x20ac gives 0xe0 | 2, 0x80 | 2 and 0x80 | 0x2c, which is e2 82 ac. Surrogates
  // are not checked for, so the caller must keep them out.
  const auto utf8 = [](std::uint32_t code) {
    std::string bytes;
    if (code < 0x80) {
      bytes += static_cast<char>(code);
    } else if (code < 0x800) {
      bytes += static_cast<char>(0xc0 | (code >> 6));
      bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      bytes += static_cast<char>(0xe0 | (code >> 12));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      bytes += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      bytes += static_cast<char>(0xf0 | (code >> 18));
      bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      bytes += static_cast<char>(0x80 | (code & 0x3f));
    }
    return bytes;
  };
  // The byte 0x1f closes the serial, so names with different serials differ at or before it,
  // whatever is drawn afterwards: serials 1 and 12 part at the third byte. The closing "e" keeps a
  // drawn space from coming last. With at most 12 characters of up to four bytes, a name stays far
  // below the limit of 1000 bytes.
  const auto name = [&](std::size_t serial) {
    // Distinct for distinct serials, and no space at either end.
    std::string text = "n" + std::to_string(serial) + "\x1f";
    for (std::uint32_t i = draw(0, 12); i > 0; --i) {
      const std::uint32_t kind = draw(0, 3);
      // Kind 0 brings in control bytes, the backslash and spaces, which test the escapes. Kinds 1
      // and 2 stop at 0xd7ff and start again at 0xe000 to leave out the surrogates, which have no
      // valid UTF-8 form and would make the reader refuse the name.
      std::uint32_t code = kind == 0   ? draw(0, 0x7f)
                           : kind == 1 ? draw(0x80, 0xd7ff)
                           : kind == 2 ? draw(0xe000, 0xffff)
                                       : draw(0x10000, 0x10ffff);
      text += utf8(code);
    }
    return text + "e";
  };
  for (int round = 0; round < 200; ++round) {
    record::Manifest manifest;
    manifest.label = name(0);
    manifest.trustees = draw(1, 1000);
    // Drawn after the trustees because it may not exceed them; a free draw would produce manifests
    // that are refused.
    manifest.threshold = draw(1, manifest.trustees);
    if (draw(0, 1) == 1) manifest.credentials = kCredentials;
    // Counting down gives each contest its own serial and so its own name, as the reader requires.
    // The options below are numbered in the same way within their contest.
    for (std::uint32_t c = draw(1, 4); c > 0; --c) {
      record::ManifestContest contest;
      contest.name = name(c);
      for (std::uint32_t o = draw(1, 6); o > 0; --o) contest.options.push_back(name(o));
      // About half the contests allow one vote for an option; the others draw from 2 to 1000, the
      // range a cumulative line takes.
      contest.per_option = draw(0, 1) == 1 ? 1 : draw(2, 1000);
      const std::uint32_t votes =
          static_cast<std::uint32_t>(contest.options.size()) * contest.per_option;
      // The most is drawn first, from 1 up to what the options allow, and bounds the least in
      // turn. With the largest draws, 6 options at 1000 each allow 6000 votes. A most of 0 is left
      // out because the reader refuses it, while a least of 0 is valid.
      contest.most = draw(1, votes);
      contest.least = draw(0, contest.most);
      manifest.contests.push_back(std::move(contest));
    }
    // The manifest was put together by hand, so it is written by the function that also checks it.
    // If a draw broke one of the format's rules, that function would throw and the test would fail
    // here.
    const std::string text = record::canonical_manifest(manifest);
    // Comparing the values shows that nothing was lost or changed in the text. Comparing texts
    // alone, as the next line does, would miss a field that the writer leaves out.
    ASSERT_EQ(record::parse_manifest(text), manifest) << text;
    ASSERT_EQ(record::write_manifest(record::parse_manifest(text)), text);
  }
}

// The value a text cannot carry is refused by the writer's check, naming the line it would be.
TEST(Manifest, AValueWithoutACanonicalTextIsRefused) {
  record::Manifest manifest = record::parse_manifest(kMinimal);
  // The parsed manifest is valid; adding the option directly to the value gets it past the reader,
  // so the refusal has to come from the writing side.
  manifest.contests[0].options.push_back("Yes");
  try {
    (void)record::canonical_manifest(manifest);
    // Reached only if nothing was thrown. Without it the test would pass when the repeated option
    // is accepted.
    ADD_FAILURE() << "a repeated option was written";
  } catch (const Refusal& refusal) {
    EXPECT_EQ(refusal.verdict.message,
              "manifest line 8: option \"Yes\": a name another option of this contest has too");
  }
}

// The bytes and the hash of the README's worked example, computed with Python's hashlib:
//   data = b"ectally-base-3\0" + len(P).to_bytes(8, "big") + P
//          + len(M).to_bytes(8, "big") + M + bytes(range(32))
TEST(BaseHash, TheWorkedExampleHashesTheBytesItFrames) {
  const std::string params =
      "ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g "
      "0";
  const std::string manifest =
      "ectally-manifest-1\nlabel Spring election 2027\ntrustees 3\nthreshold 2\ncontest "
      "Mayor\nselect 1 1\noption Alice\noption Bob\noption Carol\nend\n";
  proof::BaseNonce nonce{};
  // The bytes 0 to 31, the same nonce that the tests further down write as hexadecimal text.
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<unsigned char>(i);
  const std::string input = proof::base_hash_input(params, manifest, nonce);
  // 15 bytes of tag, 8 of length, 93 of parameters, 8 of length, 135 of manifest and 32 of nonce
  // make 291. The first length therefore starts at byte 15 and the second at 23 + 93 = 116. The
  // expected strings are given their sizes because they contain zero bytes.
  EXPECT_EQ(input.size(), 291u);
  EXPECT_EQ(input.substr(0, 15), std::string("ectally-base-3\0", 15));
  EXPECT_EQ(input.substr(15, 8), std::string("\0\0\0\0\0\0\0\x5d", 8));       // 93 bytes
  EXPECT_EQ(input.substr(23 + 93, 8), std::string("\0\0\0\0\0\0\0\x87", 8));  // 135 bytes
  EXPECT_EQ(proof::base_hash(params, manifest, nonce),
            "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05");
  // The lengths frame each item: a byte moved from the parameters to the manifest is another
  // input, and so is another nonce.
  EXPECT_NE(proof::base_hash(params.substr(0, 92), params.substr(92) + manifest, nonce),
            proof::base_hash(params, manifest, nonce));
  // Flips one bit of the last byte, 0x1f to 0x1e, which shows that the hash covers the nonce to
  // its end. The nonce stays changed from here on.
  nonce[31] ^= 1;
  EXPECT_NE(proof::base_hash(params, manifest, nonce),
            "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05");
  EXPECT_NE(proof::draw_base_nonce(), proof::draw_base_nonce());
}

// The call a reader checks its own base hash against: the worked example, and each argument
// that is not valid refused by name, with no hash handed over.
TEST(BaseHash, TheCallHashesValidArgumentsAndRefusesTheRest) {
  const std::string params =
      "ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g "
      "0";
  const std::string manifest =
      "ectally-manifest-1\nlabel Spring election 2027\ntrustees 3\nthreshold 2\ncontest "
      "Mayor\nselect 1 1\noption Alice\noption Bob\noption Carol\nend\n";
  const std::string nonce = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  const struct {
    const char* params;
    std::string manifest;
    const char* nonce;
    ectally_status status;
    std::string said;  // the hash, or the start of the message
  } cases[] = {
      {params.c_str(), manifest, nonce.c_str(), ECTALLY_OK,
       "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05"},
      {params.c_str(), manifest, "000102030405060708090A0B0C0D0E0F101112131415161718191a1b1c1d1e1f",
       ECTALLY_E_INVALID, "base_hash: nonce: "},
      {params.c_str(), manifest, "0001", ECTALLY_E_INVALID, "base_hash: nonce: "},
      {params.c_str(), manifest.substr(0, manifest.size() - 1), nonce.c_str(), ECTALLY_E_INVALID,
       "manifest line 10: "},
      {"ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0", manifest, nonce.c_str(), ECTALLY_E_INVALID,
       ""},
      {nullptr, manifest, nonce.c_str(), ECTALLY_E_NULL_ARGUMENT, "base_hash: Null argument"},
      {params.c_str(), manifest, nullptr, ECTALLY_E_NULL_ARGUMENT, "base_hash: Null argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    char* hash = nullptr;
    ectally_error error{};
    EXPECT_EQ(
        ectally_base_hash(c.params, c.manifest.data(), c.manifest.size(), c.nonce, &hash, &error),
        c.status);
    if (c.status == ECTALLY_OK) {
      ASSERT_NE(hash, nullptr);
      EXPECT_EQ(std::string(hash), c.said);
    } else {
      EXPECT_EQ(hash, nullptr);
      // Compares as many characters as the case gives, which leaves the rest of the message free
      // to change.
      EXPECT_EQ(std::string(error.message).substr(0, c.said.size()), c.said);
    }
    ectally_free(hash);
  }
}

// `ectally manifest check` and `make` as a real subprocess: status, both streams, exact bytes.
class ManifestCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the name it made in place of the six X characters.
    // Each test gets a directory of its own, so tests running at the same time do not share files.
    char pattern[] = "/tmp/ectally-manifest-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string file(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    // Binary mode keeps control bytes and line ends as given. The stream is a temporary that
    // closes at the end of this statement, so the file is complete before a subprocess opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

TEST_F(ManifestCommand, CheckSaysWhatTheManifestHoldsOrItsFault) {
  const std::string good = file("good", kText);
  const std::string bad = file("bad", replaced(4, "threshold 4"));
  const std::string binary = file("binary", replaced(9, std::string("option B\0ob", 11)));
  const std::string spring =
      file("spring",
           "ectally-manifest-1\nlabel Spring election 2027\ntrustees 3\nthreshold 2\ncontest "
           "Mayor\nselect 1 1\noption Alice\noption Bob\noption Carol\nend\n");
  // The file ends with a line feed that the parameters in the hash test above do not have, yet the
  // same hash is expected: the command must leave that line feed out of what it hashes.
  const std::string params = file(
      "params",
      "ABisFg/P6v48v7Rs8Cf8vaEfS6ojvHqGjnRCrC6Fhr7Q 0 ACGaFIU0qpcOmTtPa4284hIixGZtPGmWrDml8oxzA53g "
      "0\n");
  const std::string kNonce = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
  // Status 4 goes with a manifest or nonce that is refused, status 1 with wrong usage or a file
  // that cannot be read. The check step prints its verdict on standard output even when it is
  // FAIL, while the hash step leaves standard output empty on failure and writes to standard
  // error.
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string out, err;
  } cases[] = {
      {{"manifest", "check", good},
       "",
       0,
       "manifest " + good +
           ": ok: 3 contests, 8 options; any 2 of 3 trustees decrypt; the voters of credential "
           "list " +
           kCredentials + "\n",
       ""},
      {{"manifest", "check", "-"},
       kMinimal,
       0,
       "manifest -: ok: 1 contest, 1 option; 1 trustee decrypts; open to every voter\n",
       ""},
      {{"manifest", "check", bad},
       "",
       4,
       "manifest " + bad + ": FAIL: manifest line 4: threshold 4: above the 3 trustees\n",
       ""},
      {{"manifest", "check", binary},
       "",
       4,
       "manifest " + binary +
           ": FAIL: manifest line 9: byte 9: the control byte 0x00 as it is; a name writes it "
           "\\x00\n",
       ""},
      {{"manifest", "check", dir_ + "/none"},
       "",
       1,
       "",
       "ectally: cannot read '" + dir_ + "/none': No such file or directory\n"},
      {{"manifest", "check", dir_},
       "",
       1,
       "",
       "ectally: cannot read '" + dir_ + "': Is a directory\n"},
      {{"manifest", "check"},
       "",
       1,
       "",
       "ectally: 1 argument given, 2 expected: ectally manifest check FILE\ntry 'ectally "
       "--help'\n"},
      {{"manifest"},
       "",
       1,
       "",
       "ectally: manifest: which step? check, make or hash\ntry 'ectally --help'\n"},
      {{"manifest", "hash", spring, "--params", params, "--nonce", kNonce},
       "",
       0,
       "c2794e3d54476f7b83f66749fb91d52d15f924accbb77882c3dde683b7e3ab05\n",
       ""},
      {{"manifest", "hash", bad, "--params", params, "--nonce", kNonce},
       "",
       4,
       "",
       "ectally: manifest line 4: threshold 4: above the 3 trustees\n"},
      {{"manifest", "hash", spring, "--params", params, "--nonce", "00"},
       "",
       4,
       "",
       "ectally: base_hash: nonce: not 32 bytes as 64 lower-case hexadecimal digits\n"},
      {{"manifest", "hash", spring, "--nonce", kNonce},
       "",
       1,
       "",
       "ectally: manifest hash: --params PARAMS is missing\ntry 'ectally --help'\n"},
      {{"manifest", "show", good},
       "",
       1,
       "",
       "ectally: manifest show: no such step (check, make, hash)\ntry 'ectally --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const testing::Run run = testing::run_cli(c.args, c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(ManifestCommand, MakeWritesTheCanonicalTextOfOneContest) {
  const std::string hint = "try 'ectally --help'\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"manifest", "make", "--label", "Town vote", "--options", "Alice,Bob,Carol", "--select",
        "1"},
       0,
       "ectally-manifest-1\nlabel Town vote\ntrustees 1\nthreshold 1\ncontest Town vote\nselect 1 "
       "1\noption Alice\noption Bob\noption Carol\nend\n",
       ""},
      {{"manifest", "make", "--label", "Spring\n2027", "--contest", "Council", "--options",
        "Dan,Eve,Fay", "--select", "0-2", "--trustees", "5", "--threshold", "3"},
       0,
       "ectally-manifest-1\nlabel Spring\\n2027\ntrustees 5\nthreshold 3\ncontest "
       "Council\nselect 0 2\noption Dan\noption Eve\noption Fay\nend\n",
       ""},
      {{"manifest", "make", "--label", "L", "--options", "Alice,Bob,Carol", "--select", "4"},
       1,
       "",
       "ectally: manifest make: manifest line 6: select 4 4: the most above the 3 votes its 3 "
       "options allow\n" +
           hint},
      {{"manifest", "make", "--label", "L", "--options", "Alice,,Carol"},
       1,
       "",
       "ectally: manifest make: manifest line 8: an empty name\n" + hint},
      {{"manifest", "make", "--label", "L", "--options", "A", "--select", "1-"},
       1,
       "",
       "ectally: manifest make: --select \"1-\": not K or MIN-MAX, in decimals without leading "
       "zeros\n" +
           hint},
      {{"manifest", "make", "--options", "A"},
       1,
       "",
       "ectally: manifest make: --label TEXT is missing\n" + hint},
      {{"manifest", "make", "--label", "L", "--options", "A", "--threshold", "1"},
       1,
       "",
       "ectally: manifest make: --threshold T goes with --trustees N\n" + hint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const testing::Run run = testing::run_cli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
    if (run.status == 0) {
      // Passes the printed text through the C call, so that what the command makes is also shown
      // to be accepted by the reader.
      EXPECT_EQ(check(run.out).status, ECTALLY_OK);
    }
  }
}

}  // namespace
}  // namespace ectally
