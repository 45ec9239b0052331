/*
 * Turns the text of a manifest into a Manifest and back, refusing text that breaks the format's
 * rules. Parsing moves one cursor, ManifestLines, forward through the text: most helpers read the
 * line that is current, and whoever calls them must have stepped onto it with next, so the order
 * of those calls is part of the grammar. Each refusal is thrown as a Refusal that carries a line
 * number. Writing checks nothing itself; canonical_manifest gets its checks by parsing what was
 * written and comparing the result.
 */
#include "record/manifest.h"

#include <set>

#include "base/printable.h"
#include "base/verdict.h"
#include "proof/election_id.h"

namespace ectally::record {
namespace {

constexpr std::size_t kMostQuotedBytes = 40;
// Bounds the decimals of a select line before the contest's options are known: no contest can
// take more votes than every option of a manifest at the most votes each.
constexpr std::uint32_t kMostVotes = kManifestMostOptions * kManifestMostVotesPerOption;

// A token of the text in double quotes, cut to a length a message can hold.
std::string quoted(std::string_view token) {
  if (token.size() <= kMostQuotedBytes) return "\"" + printable_input(token) + "\"";
  // The cut counts bytes, so it may fall inside a UTF-8 character, and printable_input is then
  // handed the broken piece.
  return "\"" + printable_input(token.substr(0, kMostQuotedBytes)) + "...\"";
}

// High digit first, so 0x1b gives "1b". The digits are lower-case because hex_value takes no
// others when the text is read back.
std::string hex_byte(unsigned char byte) {
  constexpr char kDigits[] = "0123456789abcdef";
  return {kDigits[byte >> 4], kDigits[byte & 15]};
}

// Takes an unsigned char on purpose: bytes of 0x80 and above, which make up longer UTF-8
// characters, would be negative in a signed char and pass for control bytes.
bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// Upper-case digits give -1 too, so that an escaped byte has one spelling only.
int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// The length of the UTF-8 character that starts at `at`, or 0 when none does: no overlong
// form, no surrogate, nothing above U+10FFFF.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  // A position past the end reads as 0, which lies in no continuation range, so a character cut
  // off by the end of the text fails the range tests below without a length test of its own.
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  // `at` must lie inside the text: at its end the lead would read as 0 and count as a character of
  // one byte.
  const unsigned lead = byte(0);
  const auto continuation = [&](std::size_t i, unsigned low, unsigned high) {
    return byte(i) >= low && byte(i) <= high;
  };
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 could only start overlong forms, and 0x80 to 0xbf only continue a character;
  // both fall through to the 0 at the end.
  if (lead >= 0xc2 && lead <= 0xdf) return continuation(1, 0x80, 0xbf) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    // After 0xe0 a second byte below 0xa0 would spell a value under 0x800, which two bytes can
    // hold; after 0xed one above 0x9f would spell a surrogate.
    const unsigned low = lead == 0xe0 ? 0xa0 : 0x80;
    const unsigned high = lead == 0xed ? 0x9f : 0xbf;
    return continuation(1, low, high) && continuation(2, 0x80, 0xbf) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    // 0xf0 0x90 starts at U+10000, the first value that needs four bytes, and 0xf4 0x8f ends at
    // U+10FFFF.
    const unsigned low = lead == 0xf0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xf4 ? 0x8f : 0xbf;
    return continuation(1, low, high) && continuation(2, 0x80, 0xbf) && continuation(3, 0x80, 0xbf)
               ? 4
               : 0;
  }
  return 0;
}

// The lines of a manifest, read one at a time; every refusal names the line it is on.
class ManifestLines {
 public:
  explicit ManifestLines(std::string_view text) : text_(text) {}

  std::size_t number() const { return number_; }
  std::string_view line() const { return line_; }
  // Since next refuses a last line without a line feed, this holds after a successful read only
  // when the text ended in one.
  bool at_end() const { return at_ == text_.size(); }

  // The next line; a refusal at the line after the last when the text ends where `expected`
  // belongs.
  std::string_view next(const std::string& expected) {
    // The cursor has not moved yet, so the refusal adds one to name the line that is not there. A
    // number of 0 at the end can only mean an empty text.
    if (at_end())
      fail_at(number_ + 1, number_ == 0 ? "the text is empty where " + expected + " belongs"
                                        : "the text ends where " + expected + " belongs");
    // Counted before the search for the line feed, so that the refusal for an unfinished line
    // names that line.
    ++number_;
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) {
      line_ = text_.substr(at_);
      at_ = text_.size();
      fail("the text ends without a line feed after this line");
    }
    line_ = text_.substr(at_, end - at_);
    // Steps over the line feed: in "a\nb\n" the offset goes 0, 2, 4, and 4 is the end.
    at_ = end + 1;
    return line_;
  }

  [[noreturn]] void fail(const std::string& what) const { fail_at(number_, what); }
  // Static and given its number, so that a rule which can be tested only after later lines are
  // read can still name the earlier line that broke it.
  [[noreturn]] static void fail_at(std::size_t number, const std::string& what) {
    throw Refusal{{ECTALLY_E_INVALID, "manifest line " + std::to_string(number) + ": " + what}};
  }

 private:
  // Borrowed, as is each line handed out: the caller's text must outlive the reader and the views
  // taken from it.
  std::string_view text_;
  std::size_t at_ = 0;
  // The current line's number, counted from 1; 0 until the first call of next.
  std::size_t number_ = 0;
  std::string_view line_;
};

// "ectally-manifest-" and a number other than this reader's.
bool is_other_version(std::string_view head) {
  constexpr std::string_view kPrefix = "ectally-manifest-";
  // The prefix alone, with no number after it, is not a version.
  if (head.size() <= kPrefix.size() || head.substr(0, kPrefix.size()) != kPrefix) return false;
  // This reader's own first line would pass here as well, so the caller has to compare with that
  // first.
  for (const char c : head.substr(kPrefix.size()))
    if (c < '0' || c > '9') return false;
  return true;
}

// Without a space, find gives npos and substr takes the whole line, so "end" is its own keyword.
std::string_view keyword_of(std::string_view line) { return line.substr(0, line.find(' ')); }

// What follows "KEYWORD " on the current line, which must begin so; a refusal otherwise.
std::string_view after_keyword(const ManifestLines& lines, std::string_view keyword,
                               const std::string& expected) {
  const std::string_view line = lines.line();
  if (line.empty()) lines.fail("an empty line where " + expected + " belongs");
  if (keyword_of(line) != keyword)
    lines.fail(quoted(keyword_of(line)) + " where " + expected + " belongs");
  if (line.size() == keyword.size())
    lines.fail(std::string(keyword) + ": nothing after it, where one space and its value belong");
  // The keyword matched up to a space or the line's end, and the end was refused just above, so
  // skipping one more byte stays in range. "label " gives an empty view, which name_of refuses, as
  // decimal does for a number.
  return line.substr(keyword.size() + 1);
}

// A canonical decimal from `least` to `most`: digits only, no leading zero but in 0 itself.
std::uint32_t decimal(const ManifestLines& lines, std::string_view keyword, std::string_view token,
                      std::uint32_t least, std::uint32_t most) {
  const std::string named = std::string(keyword) + " " + quoted(token);
  // Ten digits are enough for any 32-bit value, and they keep the 64-bit sum below from
  // overflowing. An empty token fails here too.
  bool digits = !token.empty() && token.size() <= 10;
  for (const char c : token) digits = digits && c >= '0' && c <= '9';
  if (!digits || (token.size() > 1 && token[0] == '0'))
    lines.fail(named + ": not a decimal as written (digits only, no leading zero)");
  // Summed in 64 bits because ten digits reach 9999999999, beyond 32 bits; the range test comes
  // before the narrowing, so a large number is refused and not wrapped into range.
  std::uint64_t value = 0;
  for (const char c : token) value = value * 10 + static_cast<std::uint64_t>(c - '0');
  if (value < least || value > most)
    lines.fail(named + ": not from " + std::to_string(least) + " to " + std::to_string(most));
  return static_cast<std::uint32_t>(value);
}

// The name the rest of a line writes, its escapes undone; `column` is where it starts in the
// line, so that a refusal names the byte of the line.
std::string name_of(const ManifestLines& lines, std::string_view written, std::size_t column) {
  // Both offsets count from 0 and the message from 1: after "label " the column is 6, so the first
  // byte of the name is byte 7.
  const auto at_byte = [&](std::size_t i) {
    return "byte " + std::to_string(column + i + 1) + ": ";
  };
  if (written.empty()) lines.fail("an empty name");
  if (written.front() == ' ') lines.fail(at_byte(0) + "the name begins with a space");
  if (written.back() == ' ') lines.fail(at_byte(written.size() - 1) + "the name ends with a space");
  std::string name;
  for (std::size_t i = 0; i < written.size();) {
    const auto byte = static_cast<unsigned char>(written[i]);
    if (byte == '\\') {
      // A backslash that ends the line gives a kind of '\0', which matches no escape and is
      // refused below.
      const char kind = i + 1 < written.size() ? written[i + 1] : '\0';
      if (kind == 'n' || kind == '\\') {
        name += kind == 'n' ? '\n' : '\\';
        i += 2;
        continue;
      }
      // A digit past the end of the name counts as -1, so a cut-off escape such as "\x1" is
      // refused and not read out of bounds.
      const int high = i + 2 < written.size() ? hex_value(written[i + 2]) : -1;
      const int low = i + 3 < written.size() ? hex_value(written[i + 3]) : -1;
      if (kind != 'x' || high < 0 || low < 0)
        lines.fail(at_byte(i) + quoted(written.substr(i, kind == 'x' ? 4 : 2)) +
                   ": no escape of a name (\\n, \\\\, or \\x and two lower-case hex digits)");
      const auto escaped = static_cast<unsigned char>(high * 16 + low);
      // A line feed is a control byte and would pass the next test, giving it a second spelling
      // beside \n; two texts would then mean the same manifest.
      if (escaped == '\n') lines.fail(at_byte(i) + "\"\\x0a\": a line feed is written \\n");
      // "\x41" is refused because A is written as itself. Bytes from 0x80 up are refused as well,
      // so no escape can bring invalid UTF-8 into a name.
      if (!is_control(escaped))
        lines.fail(at_byte(i) + quoted(written.substr(i, 4)) + ": 0x" + hex_byte(escaped) +
                   " is no control byte, and is written as it is");
      name += static_cast<char>(escaped);
      i += 4;
      continue;
    }
    // Must come before utf8_length, which would accept a control byte as a character of one byte.
    if (is_control(byte))
      lines.fail(at_byte(i) + "the control byte 0x" + hex_byte(byte) + " as it is" +
                 (byte == '\r' ? " (a Windows line ending?)" : "") + "; a name writes it \\x" +
                 hex_byte(byte));
    const std::size_t length = utf8_length(written, i);
    if (length == 0)
      lines.fail(at_byte(i) + "0x" + hex_byte(byte) + " begins no valid UTF-8 character");
    name.append(written.substr(i, length));
    i += length;
  }
  // Measures the name with its escapes undone: "\x07" counts as one byte here, though it takes
  // four in the text.
  if (name.size() > kManifestMostNameBytes)
    lines.fail("a name of " + std::to_string(name.size()) + " bytes, more than " +
               std::to_string(kManifestMostNameBytes));
  return name;
}

// Reads the current line without stepping, unlike number_line, because callers often had to look
// at the keyword first.
std::string name_line(ManifestLines& lines, std::string_view keyword, const std::string& expected) {
  const std::string_view written = after_keyword(lines, keyword, expected);
  return name_of(lines, written, keyword.size() + 1);
}

// Steps to its line itself; a call of next before it would skip a line.
std::uint32_t number_line(ManifestLines& lines, std::string_view keyword, std::uint32_t least,
                          std::uint32_t most) {
  lines.next(std::string(keyword));
  return decimal(lines, keyword, after_keyword(lines, keyword, std::string(keyword)), least, most);
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The contest whose "contest" line is the current one; leaves the line after its last option
// current.
ManifestContest contest_of(ManifestLines& lines, std::size_t& options_so_far) {
  ManifestContest contest;
  contest.name = name_line(lines, "contest", "contest");

  lines.next("select");
  const std::string_view rule = after_keyword(lines, "select", "select");
  // Kept because MAX can be held against the options only after their lines are read, when this
  // line is no longer current.
  const std::size_t rule_line = lines.number();
  // Just one space may stand in the rule: "1  2" and "1 2 3" each have a second and are refused
  // here, while "1 " leaves an empty MAX for decimal to refuse.
  const std::size_t space = rule.find(' ');
  if (space == std::string_view::npos || rule.find(' ', space + 1) != std::string_view::npos)
    lines.fail("select " + quoted(rule) + ": not two decimals after single spaces, MIN MAX");
  contest.least = decimal(lines, "select", rule.substr(0, space), 0, kMostVotes);
  contest.most = decimal(lines, "select", rule.substr(space + 1), 1, kMostVotes);
  if (contest.least > contest.most)
    lines.fail("select " + std::string(rule) + ": the least above the most");

  // The line may be either one. If it is neither, the first pass of the option loop refuses it.
  lines.next("cumulative or option");
  const bool cumulative = keyword_of(lines.line()) == "cumulative";
  if (cumulative) {
    // Starts at 2 because a missing line already means 1; "cumulative 1" would be a second text
    // for the same contest.
    contest.per_option =
        decimal(lines, "cumulative", after_keyword(lines, "cumulative", "cumulative"), 2,
                kManifestMostVotesPerOption);
    lines.next("option");
  }

  // Holds the names with escapes undone, and for this contest only, so two contests may both have
  // an option "Yes".
  std::set<std::string> names;
  for (;;) {
    // Names what could legally stand here, for the refusal: before the first option, that depends
    // on whether a cumulative line was read.
    const char* expected = !contest.options.empty() ? "option, contest or end"
                           : cumulative             ? "option"
                                                    : "cumulative or option";
    std::string name = name_line(lines, "option", expected);
    // The count runs on through all contests by reference, since the limit is on the whole
    // manifest.
    if (++options_so_far > kManifestMostOptions)
      lines.fail("an option more than the " + std::to_string(kManifestMostOptions) +
                 " a manifest may hold");
    if (!names.insert(name).second)
      lines.fail("option " + quoted(escaped_name(name)) + ": a name another option of " +
                 "this contest has too");
    contest.options.push_back(std::move(name));
    // Any other keyword goes round again and is refused by name_line. The line that ends the loop
    // stays current for parse_manifest.
    const std::string_view keyword = keyword_of(lines.next("option, contest or end"));
    if (keyword == "contest" || keyword == "end") break;
  }

  // The rule is held to the options once they are all read.
  const std::uint64_t votes =
      static_cast<std::uint64_t>(contest.options.size()) * contest.per_option;
  // With 2 options at 3 votes each, 6 votes are possible, so "select 1 7" is refused. MIN needs no
  // test here, as it is not above MAX.
  if (contest.most > votes)
    ManifestLines::fail_at(
        rule_line, "select " + std::string(rule) + ": the most above the " + std::to_string(votes) +
                       " votes its " + plural(contest.options.size(), "option", "options") +
                       (contest.per_option == 1
                            ? std::string(" allow")
                            : " allow at " + std::to_string(contest.per_option) + " each"));
  return contest;
}

}  // namespace

bool ManifestContest::operator==(const ManifestContest& other) const {
  // Options are compared in order: the same names in another order make another contest.
  return name == other.name && least == other.least && most == other.most &&
         per_option == other.per_option && options == other.options;
}

std::size_t Manifest::option_count() const {
  std::size_t count = 0;
  for (const ManifestContest& contest : contests) count += contest.options.size();
  return count;
}

bool Manifest::operator==(const Manifest& other) const {
  return label == other.label && trustees == other.trustees && threshold == other.threshold &&
         credentials == other.credentials && contests == other.contests;
}

Manifest parse_manifest(std::string_view text) {
  ManifestLines lines(text);
  if (text.size() > kManifestMostBytes) {
    // Counts the line feeds within the limit, so the refusal names the line on which the text
    // passes it.
    std::size_t number = 1;
    for (std::size_t i = 0; i < kManifestMostBytes; ++i)
      if (text[i] == '\n') ++number;
    ManifestLines::fail_at(number, "the text runs past the " + std::to_string(kManifestMostBytes) +
                                       " bytes a manifest may hold");
  }
  const std::string first(kManifestFirstLine);
  const std::string_view head = lines.next(first);
  if (head != kManifestFirstLine)
    lines.fail(is_other_version(head)
                   ? quoted(head) + ": a manifest of another version; this one reads " + first
                   : quoted(head) + " where " + first + ", a manifest's first line, belongs");

  Manifest manifest;
  lines.next("label");
  manifest.label = name_line(lines, "label", "label");
  manifest.trustees = number_line(lines, "trustees", 1, kManifestMostTrustees);
  manifest.threshold = number_line(lines, "threshold", 1, kManifestMostTrustees);
  if (manifest.threshold > manifest.trustees)
    lines.fail("threshold " + std::to_string(manifest.threshold) + ": above the " +
               plural(manifest.trustees, "trustee", "trustees"));

  lines.next("credentials or contest");
  if (keyword_of(lines.line()) == "credentials") {
    const std::string_view hash = after_keyword(lines, "credentials", "credentials");
    // An empty problem means that the hash was accepted.
    const std::string problem = proof::election_id_problem(hash);
    if (!problem.empty()) lines.fail("credentials " + quoted(hash) + ": " + problem);
    manifest.credentials = std::string(hash);
    lines.next("contest");
  }

  std::set<std::string> names;
  std::size_t options = 0;
  do {
    // Saved because contest_of moves on to the line after the contest, while a repeated name is to
    // be reported where the contest began.
    const std::size_t contest_line = lines.number();
    // Called only for its refusals, with the wording that fits this place; contest_of reads the
    // same line again for the name. Since the loop body runs before its condition, a manifest
    // without a contest is refused here.
    after_keyword(lines, "contest",
                  !manifest.contests.empty() ? "contest or end"
                  : manifest.credentials     ? "contest"
                                             : "credentials or contest");
    if (manifest.contests.size() == kManifestMostContests)
      lines.fail("a contest more than the " + std::to_string(kManifestMostContests) +
                 " a manifest may hold");
    ManifestContest contest = contest_of(lines, options);
    if (!names.insert(contest.name).second)
      ManifestLines::fail_at(contest_line, "contest " + quoted(escaped_name(contest.name)) +
                                               ": a name another contest has too");
    manifest.contests.push_back(std::move(contest));
  } while (keyword_of(lines.line()) == "contest");

  // Compares the whole line, because contest_of stops at the keyword alone: "end x" gets this far
  // and is refused.
  if (lines.line() != "end") lines.fail(quoted(lines.line()) + " where end belongs");
  if (!lines.at_end()) {
    // Either next refuses the extra text for lacking a line feed, or the line below refuses it as
    // a line.
    const std::string_view after = lines.next("nothing");
    lines.fail(after.empty() ? "an empty line after end" : quoted(after) + ": a line after end");
  }
  return manifest;
}

std::string escaped_name(std::string_view name) {
  std::string written;
  written.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The inverse of name_of. The backslash has to be doubled, or a name holding a backslash and
    // an n would read back as a line feed; bytes that are not valid UTF-8 are copied and left for
    // name_of to refuse.
    if (c == '\n')
      written += "\\n";
    else if (c == '\\')
      written += "\\\\";
    else if (is_control(byte))
      written += "\\x" + hex_byte(byte);
    else
      written += c;
  }
  return written;
}

std::string write_manifest(const Manifest& manifest) {
  std::string text(kManifestFirstLine);
  text += "\nlabel " + escaped_name(manifest.label) + "\n";
  text += "trustees " + std::to_string(manifest.trustees) + "\n";
  text += "threshold " + std::to_string(manifest.threshold) + "\n";
  if (manifest.credentials) text += "credentials " + *manifest.credentials + "\n";
  for (const ManifestContest& contest : manifest.contests) {
    text += "contest " + escaped_name(contest.name) + "\n";
    text += "select " + std::to_string(contest.least) + " " + std::to_string(contest.most) + "\n";
    // Leaves out only the value that a missing line stands for; a 0 is written, and parse_manifest
    // then refuses it.
    if (contest.per_option != 1) text += "cumulative " + std::to_string(contest.per_option) + "\n";
    for (const std::string& option : contest.options)
      text += "option " + escaped_name(option) + "\n";
  }
  return text + "end\n";
}

std::string canonical_manifest(const Manifest& manifest) {
  std::string text = write_manifest(manifest);
  // A value the text does not carry whole (a name's invalid byte, a contest without options
  // that the next contest's line then follows) is refused here, not written.
  if (parse_manifest(text) != manifest)
    throw Refusal{{ECTALLY_E_INVALID, "manifest: a value its text cannot carry"}};
  return text;
}

std::string manifest_summary(const Manifest& manifest) {
  std::string summary = plural(manifest.contests.size(), "contest", "contests") + ", " +
                        plural(manifest.option_count(), "option", "options") + "; ";
  // Tested first, since a threshold of 1 with 1 trustee would also match the next case and read
  // "all 1 trustees".
  if (manifest.trustees == 1)
    summary += "1 trustee decrypts";
  else if (manifest.threshold == manifest.trustees)
    summary += "all " + std::to_string(manifest.trustees) + " trustees decrypt";
  else
    summary += "any " + std::to_string(manifest.threshold) + " of " +
               std::to_string(manifest.trustees) + " trustees decrypt";
  return summary + "; " +
         (manifest.credentials ? "the voters of credential list " + *manifest.credentials
                               : std::string("open to every voter"));
}

}  // namespace ectally::record
