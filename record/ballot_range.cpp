/*
 * Checks one range of a ballots file as if it were a whole file, turns the outcome into text and
 * back, and adds up the outcomes of several ranges. A range reaches the ballot reader through a
 * socket fed by a thread; its summary and prints travel as escaped lines, which the receiving side
 * splits and checks. BallotParts then sums the aggregates and looks for repeats once the prints
 * lie together. Add the parts in file order and call finish once, after the last add.
 */
#include "record/ballot_range.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "election/cores.h"
#include "group/point_codec.h"
#include "proof/strict_text.h"
#include "record/layout.h"
#include "record/record_files.h"

namespace ectally::record {
namespace {

[[noreturn]] void not_a(const char* what) {
  throw std::invalid_argument(std::string("not ") + what + " as the verifier hands it out");
}

// The fields of a text one a line; a line feed or a backslash inside a field is escaped.
std::string escaped(std::string_view field) {
  std::string out;
  for (const char c : field) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Splits on line feeds and undoes escaped() in the same pass. A well-formed text ends with a line
// feed, so "a\nb\n" gives "a", "b" and "", three fields for a count of 2. The spare one must be
// empty, which refuses a text cut short in its last line.
std::vector<std::string> fields_of(std::string_view text, std::size_t count, const char* what) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == 'n')) {
      // ++i steps over the second character of the pair, so that an n after an escaped backslash
      // stays a plain letter. A backslash before anything else is kept as it stands.
      fields.back() += text[++i] == 'n' ? '\n' : '\\';
    } else {
      fields.back() += c;
    }
  }
  if (fields.size() != count + 1 || !fields.back().empty()) not_a(what);
  fields.pop_back();
  return fields;
}

std::size_t number_of(const std::string& text, const char* what) {
  // At most 19 digits: the largest, 9999999999999999999, is below 2^64, so stoull cannot throw
  // std::out_of_range. The digit test keeps out the signs and spaces that stoull would accept.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != text.npos)
    not_a(what);
  return static_cast<std::size_t>(std::stoull(text));
}

// Three lines for a fault, read back by fault_of in the same order; kNoLine travels as "-", so its
// numeric value does not enter the text.
std::string fault_text(const FirstFault& fault) {
  return std::to_string(fault.count) + "\n" +
         (fault.line == kNoLine ? std::string("-") : std::to_string(fault.line)) + "\n" +
         escaped(fault.message) + "\n";
}

FirstFault fault_of(const std::vector<std::string>& fields, std::size_t at) {
  FirstFault fault;
  fault.count = number_of(fields[at], "a part");
  fault.line = fields[at + 1] == "-" ? kNoLine : number_of(fields[at + 1], "a part");
  fault.message = fields[at + 2];
  return fault;
}

constexpr char kHex[] = "0123456789abcdef";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  not_a("a part");
}

// The points of an aggregate's text, the point at infinity (an empty x, parity 0) too: a part
// whose ballots cancel out in some option sums to it.
std::vector<Point> aggregate_points(const Curve& curve, std::string_view text, std::size_t count) {
  std::vector<std::string_view> tokens;
  // Cuts at each single space and keeps empty tokens, since the point at infinity is written as "
  // 0" and must give "" and "0". With count 2, " 0  0" gives the four tokens needed.
  for (std::size_t from = 0;;) {
    const std::size_t space = text.find(' ', from);
    tokens.push_back(text.substr(from, space == text.npos ? text.npos : space - from));
    if (space == text.npos) break;
    from = space + 1;
  }
  if (tokens.size() != 2 * count) not_a("a part");
  std::vector<Point> points(count, Point());
  std::vector<Point> one;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view x = tokens[2 * k], parity = tokens[2 * k + 1];
    if (x.empty() && parity == "0") continue;
    // Pairs are read one at a time because those at infinity are taken out above; their places
    // keep the Point() they were made with.
    const std::string pair = std::string(x) + " " + std::string(parity);
    if (!proof::read_point_text(curve, pair, 1, false, one).empty()) not_a("a part");
    points[k] = one[0];
  }
  return points;
}

// Hands the bytes [start, end) of `fd` to a socket that the ballot reader reads as its file,
// from a thread of its own; a socket, not a pipe, so that a reader that stops early makes the
// send fail instead of raising SIGPIPE.
class RangeFeeder {
 public:
  RangeFeeder(int fd, std::uint64_t start, std::uint64_t end) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw std::system_error(errno, std::generic_category(), kBallotsFile);
    read_end_ = FileHandle(ends[0]);
    write_end_ = FileHandle(ends[1]);
    thread_ = std::thread([this, fd, start, end] { feed(fd, start, end); });
  }
  RangeFeeder(const RangeFeeder&) = delete;
  RangeFeeder& operator=(const RangeFeeder&) = delete;
  ~RangeFeeder() { finish(); }

  int fd() const { return read_end_.get(); }
  // Waits for the thread; the read end goes first, so that it never waits on a reader gone.
  void finish() {
    // Lets the destructor call finish() again after verify_ballot_range has. If an exception skips
    // that first call, the destructor still joins the thread, which ~thread would otherwise answer
    // with std::terminate.
    if (!thread_.joinable()) return;
    ::shutdown(read_end_.get(), SHUT_RD);
    thread_.join();
  }
  // The reason the range could not be read whole, or "".
  const std::string& problem() const { return problem_; }

 private:
  void feed(int fd, std::uint64_t at, std::uint64_t end) {
    char buffer[64 * 1024];
    while (at < end) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, end - at));
      // pread takes its own offset and leaves that of `fd` alone, so feeders for several ranges
      // can share one descriptor.
      const ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        problem_ = got == 0 ? "the file ended before the part did" : std::strerror(errno);
        break;
      }
      for (ssize_t sent = 0; sent < got;) {
        const ssize_t put = ::send(write_end_.get(), buffer + sent,
                                   static_cast<std::size_t>(got - sent), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
          write_end_ = FileHandle();
          return;
        }
        sent += put;
      }
      at += static_cast<std::uint64_t>(got);
    }
    write_end_ = FileHandle();  // the reader's end of the file
  }

  FileHandle read_end_;
  FileHandle write_end_;
  std::string problem_;
  std::thread thread_;
};

}  // namespace

BallotPart verify_ballot_range(int fd, std::uint64_t start, std::uint64_t end,
                               std::size_t first_line, const ElectionTexts& texts,
                               unsigned threads) {
  BallotPart part;
  RangeFeeder feeder(fd, start, end);
  part.summary =
      verify_ballot_file(feeder.fd(), texts, threads, nullptr, {}, first_line, &part.prints);
  feeder.finish();
  if (!feeder.problem().empty() && part.summary.read_problem.empty()) {
    part.summary.read_problem = std::string(kBallotsFile) + " line " +
                                std::to_string(first_line + part.summary.ballots) +
                                ": cannot be read: " + feeder.problem();
  }
  return part;
}

// Eleven lines: the marker, the ballot count, three for each of two faults, the read problem, the
// aggregate and the prints. part_of_text picks them by position.
std::string part_text(const BallotPart& part) {
  const BallotSummary& s = part.summary;
  std::string text = "ectally-ballot-part\n" + std::to_string(s.ballots) + "\n" +
                     fault_text(s.unreadable) + fault_text(s.failing) + escaped(s.read_problem) +
                     "\n" + escaped(s.aggregate) + "\n";
  text.reserve(text.size() + part.prints.size() * 48 + 1);
  for (const LinePrint& print : part.prints) {
    for (const unsigned char byte : print.digest) {
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
    text += ' ';
    text += std::to_string(print.line);
    text += ' ';
  }
  return text + "\n";
}

BallotPart part_of_text(std::string_view text) {
  const std::vector<std::string> fields = fields_of(text, 11, "a part");
  if (fields[0] != "ectally-ballot-part") not_a("a part");
  BallotPart part;
  part.summary.ballots = number_of(fields[1], "a part");
  part.summary.unreadable = fault_of(fields, 2);
  part.summary.failing = fault_of(fields, 5);
  part.summary.read_problem = fields[8];
  part.summary.aggregate = fields[9];
  const std::string& prints = fields[10];
  for (std::size_t at = 0; at < prints.size();) {
    const std::size_t space = prints.find(' ', at);
    const std::size_t next = space == prints.npos ? prints.npos : prints.find(' ', space + 1);
    // With `at` 0, the first space must be at 32 and the number runs from 33 to the next space. If
    // the first space is missing, `next` is npos too, and the throw comes before any digit is
    // read.
    if (space != at + 32 || next == prints.npos) not_a("a part");
    LinePrint print{};
    for (std::size_t k = 0; k < print.digest.size(); ++k)
      print.digest[k] = static_cast<unsigned char>(hex_digit(prints[at + 2 * k]) * 16 +
                                                   hex_digit(prints[at + 2 * k + 1]));
    print.line = number_of(prints.substr(space + 1, next - space - 1), "a part");
    part.prints.push_back(print);
    at = next + 1;
  }
  return part;
}

std::string election_text(const ElectionTexts& texts) {
  return "ectally-ballot-election\n" + std::to_string(texts.version->number()) + "\n" +
         escaped(texts.election_id) + "\n" + std::to_string(texts.option_count) + "\n" +
         escaped(texts.params) + "\n" + escaped(texts.joint_key) + "\n";
}

ElectionTexts election_of_text(std::string_view text) {
  const std::vector<std::string> fields = fields_of(text, 6, "an election");
  ElectionTexts texts;
  const RecordVersion* version = RecordVersion::written(fields[1]);
  // A null version must not get past here: election_text calls number() through it.
  if (fields[0] != "ectally-ballot-election" || version == nullptr) not_a("an election");
  texts.version = version;
  texts.election_id = fields[2];
  texts.option_count = number_of(fields[3], "an election");
  if (texts.option_count == 0 || texts.option_count > static_cast<std::size_t>(kMostOptions))
    not_a("an election");
  texts.params = fields[4];
  texts.joint_key = fields[5];
  // The workers read their points from these texts as the verifier read them: they must hold.
  const Curve curve(Seeding::at_first_draw);
  std::vector<Point> points;
  if (!proof::read_point_text(curve, texts.params, 2, false, points).empty() ||
      !proof::read_point_text(curve, texts.joint_key, 3, false, points).empty())
    not_a("an election");
  return texts;
}

// sums_ holds two points for each option, so an aggregate must bring 2 * options_ points, four
// tokens for each option, or add() throws.
BallotParts::BallotParts(const ElectionTexts& texts)
    : options_(texts.option_count), sums_(2 * texts.option_count, Point()) {}

// aggregate_points throws before any total is touched, so a part whose aggregate is refused leaves
// the sums and counts as they were. An empty aggregate adds no points.
void BallotParts::add(BallotPart part) {
  BallotSummary& s = part.summary;
  if (!s.aggregate.empty())
    add_pairs(curve_, sums_, aggregate_points(curve_, s.aggregate, 2 * options_));
  summary_.ballots += s.ballots;
  summary_.unreadable.merge(s.unreadable);
  summary_.failing.merge(s.failing);
  // The whole file's reader stops at the first place it cannot read: the first part's.
  if (summary_.read_problem.empty()) summary_.read_problem = s.read_problem;
  prints_.insert(prints_.end(), part.prints.begin(), part.prints.end());
}

// Moves the totals out and frees the prints, so the object is spent afterwards. A ballot repeated
// in two parts can be found only now, with their prints in one list.
BallotSummary BallotParts::finish(const std::vector<BallotPrint>& watched) {
  BallotSummary summary = std::move(summary_);
  Text out;
  append_points(out, curve_, sums_);
  summary.aggregate = out.c_str();
  note_repeats(prints_, watched, summary);
  std::vector<LinePrint>().swap(prints_);
  return summary;
}

}  // namespace ectally::record
