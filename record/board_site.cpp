/*
 * Turns an election record into a folder of static files: copies of the record's files, their
 * hashes, a results page and a script listing the ballot codes. write_board drives it: it lists
 * the record, has each file copied while BoardContent is filled, then renders that content into
 * the page. A mark file names what the board consists of; it also names the earlier board's files
 * until the work is done, so that leftovers can be found and deleted. The folder is locked before
 * the mark is read.
 */
#include "record/board_site.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/atomic_file.h"
#include "proof/digest.h"
#include "record/board_assets.h"
#include "record/layout.h"
#include "record/record_files.h"

namespace ectally::record {
namespace {

constexpr std::size_t kLabelMost = 64 * 1024;
constexpr std::size_t kOptionCountMost = 16;
// The most options' counts of up to 2^40, and spaces.
constexpr std::size_t kTallyMost = static_cast<std::size_t>(kMostOptions) * 15;
constexpr std::string_view kMarkFirstLine = "ectally-board-1";
constexpr const char* kRecordCopies = "record";

// The name shown for each option. Records name no options yet, so each is shown by its
// number; when a record carries its options' names, they are read here, and only here.
std::vector<std::string> option_names(std::size_t count) {
  std::vector<std::string> names;
  for (std::size_t i = 1; i <= count; ++i) names.push_back("Option " + std::to_string(i));
  return names;
}

// Keeps empty parts: "a  b" cut at spaces gives "a", "" and "b", and an empty text gives one empty
// part. The test is <= so that a text ending in the separator still yields its last, empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The lines of a file's text, without the last line's missing or present line feed.
std::vector<std::string_view> lines_of(std::string_view text) {
  // Drops one line feed only: "a\n\n" is two lines, the second empty, while a single line feed is
  // no line at all.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty()) return {};
  return split(text, '\n');
}

// Takes up to 15 digits with no leading zero, "0" itself aside, so the value stays below 10^15 and
// cannot overflow. On false, `value` may hold the digits read so far: "12x" leaves 12.
bool whole_number(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 15 || (text.size() > 1 && text[0] == '0')) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

// A JSON string, safe in a script file: every control character, quote and backslash
// escaped, and the two line separators JavaScript once refused inside strings.
std::string json_string(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, since a plain char may be negative and would then pass the < 0x20 test and index
    // kHex out of range.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7f || byte == '<' || byte == '>' || byte == '&') {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (byte == 0xe2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
      // U+2028 and U+2029 are the UTF-8 bytes e2 80 a8 and e2 80 a9, so i skips the two beyond the
      // first. Other bytes above 0x7f pass through unchanged.
      out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out + "\"";
}

// A file name as one segment of a relative address: everything but the unreserved
// characters percent-encoded, so that "#", "?", "%" or a space in a name still link to it.
std::string url_segment(std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// The whole of the regular file `name` in the folder `fd` (a symbolic link to one is fine).
std::string whole_file(int fd, const std::string& folder, const std::string& name) {
  const std::string shown = folder + "/" + name;
  // O_NONBLOCK keeps open from waiting for a writer when the name is a FIFO. The type is then
  // checked on the opened descriptor, so what was checked is what is read.
  FileHandle file(::openat(fd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) throw FileError(shown, errno);
  struct stat status;
  if (::fstat(file.get(), &status) != 0) throw FileError(shown, errno);
  if (!S_ISREG(status.st_mode)) throw FileError(shown, "not a regular file");
  std::string text;
  text.reserve(static_cast<std::size_t>(status.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const long got = read_some(file.get(), buffer, sizeof buffer);
    if (got < 0) throw FileError(shown, errno);
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// The names in the folder `fd`, sorted; with `regular_only`, those of regular files (or links
// to them) whose names do not begin with a dot: the record's own files, not the box's indexes,
// temporaries or anything hidden.
std::vector<std::string> names_in(int fd, const std::string& folder, bool regular_only) {
  // closedir closes the descriptor it was given, so it gets a duplicate and the caller's `fd`
  // stays open. The two share one position, hence the rewind.
  const int copy = ::dup(fd);
  if (copy < 0) throw FileError(folder, errno);
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    const int error = errno;
    ::close(copy);
    throw FileError(folder, error);
  }
  ::rewinddir(listing);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (regular_only) {
      // A line feed in a name would break the mark and SHA256SUMS, which hold one name a line.
      // Flag 0 makes fstatat follow links.
      struct stat status;
      if (name[0] == '.' || name.find('\n') != std::string::npos ||
          ::fstatat(fd, name.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode))
        continue;
    }
    names.push_back(name);
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) throw FileError(folder, error);
  std::sort(names.begin(), names.end());
  return names;
}

// Stands in for a missing label: "/srv/may-vote/" loses its trailing slash and gives "may-vote".
std::string folder_name(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct CopiedFile {
  std::string name;
  std::size_t size = 0;
  std::string sha256;
};

struct AuditedBallot {
  std::string code;
  std::string opened;  // the option's name, "no option", or why it cannot be read
};

// What the page shows, read from the record's files.
struct BoardContent {
  std::string label;
  // One entry for each option; when `counts` is not empty the two are equally long, so an index
  // into one fits the other.
  std::vector<std::string> names;
  std::vector<std::uint64_t> counts;
  std::string tally_problem;  // "" when `counts` is the record's tally
  std::vector<std::string> codes;
  std::vector<AuditedBallot> audited;
  std::vector<CopiedFile> files;
};

// An audited line is the ballot's line, then the audit text: the choice and one r per option.
std::vector<AuditedBallot> audited_ballots(std::string_view text,
                                           const std::vector<std::string>& names) {
  const std::size_t options = names.size();
  std::vector<AuditedBallot> ballots;
  for (const std::string_view line : lines_of(text)) {
    const std::vector<std::string_view> tokens = split(line, ' ');
    AuditedBallot ballot;
    // At least two tokens must be left for the ballot once the choice and the `options` values are
    // taken off. With the option count unknown, there is no telling where the ballot ends.
    if (options == 0 || tokens.size() <= options + 2) {
      ballot.code = ballot_code_of_line(line);
      ballot.opened = "an audit text that cannot be read";
    } else {
      // Counts back from the end: 13 tokens with 2 options put the choice at index 10 and the
      // ballot in 0 to 9. The tokens are views into `line`, so subtracting pointers gives an
      // offset; `cut` is the space before the choice.
      const std::size_t first = tokens.size() - options - 1;
      const std::size_t cut = static_cast<std::size_t>(tokens[first].data() - line.data()) - 1;
      ballot.code = ballot_code_of_line(line.substr(0, cut));
      std::uint64_t choice = 0;
      // Choices count from 1, with 0 for no option, so the upper bound is tested before
      // names[choice - 1]. The values after the choice are not examined here.
      if (!whole_number(tokens[first], choice) || choice > options)
        ballot.opened = "an audit text that cannot be read";
      else
        ballot.opened = choice == 0 ? "no option" : names[choice - 1];
    }
    ballots.push_back(std::move(ballot));
  }
  return ballots;
}

// Hands each file of `names` to `copy` as it is read, one at a time, so that no more than the
// largest of them is held; the page's codes and hashes are those of the copies.
BoardContent read_content(const std::string& folder, const std::vector<std::string>& names,
                          const std::function<void(const std::string&, std::string_view)>& copy) {
  const RecordFolder record(folder);
  const Folder listing(folder);
  BoardContent content;
  const ArtifactText label = record.artifact(kLabelFile, kLabelMost);
  content.label = label.readable() && !label.line.empty() ? label.line : folder_name(folder);

  std::uint64_t options = 0;
  const ArtifactText option_count = record.artifact(kOptionCountFile, kOptionCountMost);
  // An option count that is missing or out of range becomes 0, meaning unknown, which also clears
  // what whole_number left in `options`.
  if (!option_count.readable() || !whole_number(option_count.line, options) || options == 0 ||
      options > static_cast<std::uint64_t>(kMostOptions))
    options = 0;
  const ArtifactText tally = record.artifact(kTallyFile, kTallyMost);
  if (!tally.readable()) {
    content.tally_problem = tally.missing ? "the record holds no tally yet" : tally.problem;
  } else {
    for (const std::string_view count : split(tally.line, ' ')) {
      std::uint64_t value = 0;
      if (!whole_number(count, value)) {
        content.tally_problem = std::string(kTallyFile) + " line 1: not a count of each option";
        break;
      }
      content.counts.push_back(value);
    }
    // The first problem found stands. With 3 options, a tally of "5 2" is refused as 2 counts for
    // 3 options; with the option count unknown, its length is taken as it is.
    if (content.tally_problem.empty() && options != 0 && content.counts.size() != options)
      content.tally_problem = std::string(kTallyFile) +
                              " line 1: " + std::to_string(content.counts.size()) + " counts for " +
                              std::to_string(options) + " options";
  }
  // Counts read before a bad one go as well, so no partial tally is shown. The tally's length then
  // replaces an unknown option count, which keeps `names` as long as `counts`.
  if (!content.tally_problem.empty()) content.counts.clear();
  if (options == 0) options = content.counts.size();
  content.names = option_names(static_cast<std::size_t>(options));

  // Runs after `names` is set, as audited_ballots needs the number of options to cut its lines.
  for (const std::string& name : names) {
    const std::string bytes = whole_file(listing.fd(), folder, name);
    content.files.push_back({name, bytes.size(), proof::sha256_hex(bytes, "board")});
    copy(name, bytes);
    if (name == kBallotsFile)
      for (const std::string_view line : lines_of(bytes))
        content.codes.push_back(ballot_code_of_line(line));
    if (name == kAuditedFile) content.audited = audited_ballots(bytes, content.names);
  }
  return content;
}

// The share of `count` in `total`, in tenths of a percent, rounded to the nearest.
std::uint64_t tenths_of_percent(std::uint64_t count, std::uint64_t total) {
  // Adds half the divisor before dividing: 2 of 3 votes give (4000 + 3) / 6 = 667, shown as 66.7%,
  // and 1 of 3 give 2003 / 6 = 333. Rounded shares need not add up to 100%.
  return total == 0 ? 0 : (count * 2000 + total) / (2 * total);
}

std::string percent(std::uint64_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
}

std::string results_html(const BoardContent& content) {
  if (!content.tally_problem.empty())
    return "<p class=\"warning\">No results: " + html_escaped(content.tally_problem) + ".</p>\n";
  std::uint64_t total = 0;
  for (const std::uint64_t count : content.counts) total += count;
  // The chart is hidden from screen readers and the table carries the same numbers for them, so a
  // change to one belongs in the other.
  std::string chart = "<ol class=\"chart\" aria-hidden=\"true\">\n";
  std::string table =
      "<table class=\"visually-hidden\" id=\"results-table\">\n<caption>Votes for each option, " +
      std::to_string(total) +
      " in all</caption>\n<thead><tr><th scope=\"col\">Option</th><th scope=\"col\" "
      "class=\"number\">Votes</th><th scope=\"col\" class=\"number\">Share</th></tr></thead>"
      "\n<tbody>\n";
  for (std::size_t i = 0; i < content.counts.size(); ++i) {
    const std::string name = html_escaped(content.names[i]);
    const std::string count = std::to_string(content.counts[i]);
    const std::uint64_t tenths = tenths_of_percent(content.counts[i], total);
    // The viewBox is 1000 wide, so tenths of a percent serve as the bar's width: 667 fills 66.7%
    // of the track.
    chart += "<li><span class=\"name\">" + name +
             "</span><svg viewBox=\"0 0 1000 20\" preserveAspectRatio=\"none\" "
             "focusable=\"false\"><rect class=\"track\" width=\"1000\" height=\"20\"/><rect "
             "class=\"fill\" width=\"" +
             std::to_string(tenths) + "\" height=\"20\"/></svg><span class=\"numbers\">" + count +
             " (" + percent(tenths) + ")</span></li>\n";
    table += "<tr><th scope=\"row\">" + name + "</th><td class=\"number\">" + count +
             "</td><td class=\"number\">" + percent(tenths) + "</td></tr>\n";
  }
  return chart + "</ol>\n" + table + "</tbody>\n</table>\n";
}

std::string audited_html(const BoardContent& content) {
  if (content.audited.empty()) return "<p>No ballot was audited.</p>\n";
  std::string html =
      "<p>Each audited ballot was opened to show its device encrypted it right; it is not "
      "counted.</p>\n<table>\n<thead><tr><th scope=\"col\">Ballot code</th><th "
      "scope=\"col\">Opened to</th></tr></thead>\n<tbody>\n";
  for (const AuditedBallot& ballot : content.audited)
    html += "<tr><td class=\"code\"><code>" + html_escaped(ballot.code) + "</code></td><td>" +
            html_escaped(ballot.opened) + "</td></tr>\n";
  return html + "</tbody>\n</table>\n";
}

std::string files_html(const BoardContent& content) {
  std::string html =
      "<table class=\"files\">\n<thead><tr><th scope=\"col\">File</th><th scope=\"col\" "
      "class=\"number\">Bytes</th><th scope=\"col\">SHA-256</th></tr></thead>\n<tbody>\n";
  for (const CopiedFile& file : content.files)
    html += "<tr><td><a href=\"" + std::string(kRecordCopies) + "/" + url_segment(file.name) +
            "\" download>" + html_escaped(file.name) + "</a></td><td class=\"number\">" +
            std::to_string(file.size) + "</td><td class=\"hash\">" + file.sha256 + "</td></tr>\n";
  return html + "</tbody>\n</table>\n";
}

// The text before an entry holds the comma, so the first has none and none trails; empty lists
// come out as valid arrays. An audited entry is a pair of code and outcome.
std::string index_script(const BoardContent& content) {
  std::string script = "globalThis.ectallyBallotIndex = {\"cast\": [";
  for (std::size_t i = 0; i < content.codes.size(); ++i)
    script += (i == 0 ? "\n" : ",\n") + json_string(content.codes[i]);
  script += "\n], \"audited\": [";
  for (std::size_t i = 0; i < content.audited.size(); ++i)
    script += (i == 0 ? "\n[" : ",\n[") + json_string(content.audited[i].code) + ", " +
              json_string(content.audited[i].opened) + "]";
  return script + "\n]};\n";
}

std::string_view asset(std::string_view name) {
  for (const BoardAsset* it = board_assets_begin(); it != board_assets_end(); ++it)
    if (it->name == name) return it->bytes;
  throw FileError(std::string(name), "not built into this ectally");
}

std::string page_html(const BoardContent& content, const RecordReport& report) {
  const std::string verdict =
      report.holds() ? "the record verifies: every check holds" : "the record does NOT verify";
  // Values are HTML by now: texts from the record and the report pass through html_escaped, while
  // results_html, audited_html and files_html return markup that must not be escaped again. A
  // failing report adds a warning but leaves the results in.
  const std::pair<const char*, std::string> fields[] = {
      {"{{title}}", html_escaped(content.label) + ": results"},
      {"{{label}}", html_escaped(content.label)},
      {"{{warning}}",
       report.holds()
           ? std::string()
           : "<p class=\"warning\" role=\"alert\" id=\"unverified\">This record does not "
             "verify: " +
                 html_escaped(report.first_failure()) +
                 ". Do not trust the results below; the verification report names every "
                 "failure.</p>\n"},
      {"{{summary}}", std::to_string(content.codes.size()) + " ballots cast, " +
                          std::to_string(content.audited.size()) + " audited; " + verdict + "."},
      {"{{results}}", results_html(content)},
      {"{{report}}", html_escaped(report.text())},
      {"{{audited}}", audited_html(content)},
      {"{{files}}", files_html(content)},
  };
  std::string page(asset("index.html"));
  for (const auto& [key, value] : fields) {
    const std::size_t at = page.find(key);
    if (at != std::string::npos) page.replace(at, std::string_view(key).size(), value);
  }
  return page;
}

// The files a board written here before listed in its mark; a folder that holds anything
// without a mark is refused.
std::vector<std::string> earlier_board(const Folder& out) {
  const std::vector<std::string> present = names_in(out.fd(), out.path(), false);
  if (present.empty()) return {};
  if (std::find(present.begin(), present.end(), kBoardMark) == present.end())
    throw BoardRefusal("'" + out.path() +
                       "' is not empty and holds no board written by ectally board: nothing "
                       "written");
  const std::string mark = whole_file(out.fd(), out.path(), kBoardMark);
  std::vector<std::string> listed;
  // Names come back as the mark has them, relative to the board's folder, such as
  // "record/SHA256SUMS"; write_board checks their shape before it deletes.
  for (const std::string_view line : lines_of(mark))
    if (line != kMarkFirstLine) listed.emplace_back(line);
  return listed;
}

std::string mark_text(const std::set<std::string>& files) {
  std::string text = std::string(kMarkFirstLine) + "\n";
  for (const std::string& name : files) text += name + "\n";
  return text;
}

void make_folder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) throw FileError(path, errno);
}

}  // namespace

// Fits element text and attributes in either kind of quote. Apply it once: a second pass would
// turn "&lt;" into "&amp;lt;".
std::string html_escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

BoardSummary write_board(const std::string& folder, const RecordReport& report,
                         const std::string& out) {
  // Listed once, before `out` is made, and used for both the mark and the copies, so the two speak
  // of the same files.
  const std::vector<std::string> names = names_in(Folder(folder).fd(), folder, true);
  make_folder(out);
  const Folder site(out);
  // Locked before the mark is read, so that two runs do not work from the same old list.
  // Temporaries go only after earlier_board has accepted the folder: in a refused one nothing is
  // deleted.
  site.lock();
  const std::vector<std::string> earlier = earlier_board(site);
  site.remove_stale_temporaries();

  const std::string prefix = std::string(kRecordCopies) + "/";
  std::set<std::string> written = {"index.html",  "board.css",       "lookup.js",
                                   "favicon.svg", "ballot-index.js", prefix + "SHA256SUMS"};
  for (const std::string& name : names) written.insert(prefix + name);
  // The mark goes first, naming the earlier files too: a run stopped part way leaves a folder
  // that is still known as a board, and the next run clears it.
  std::set<std::string> marked = written;
  marked.insert(earlier.begin(), earlier.end());
  write_atomically(site, kBoardMark, mark_text(marked), Existing::kReplace);

  make_folder(out + "/" + kRecordCopies);
  const Folder copies(out + "/" + kRecordCopies);
  copies.remove_stale_temporaries();
  const BoardContent content =
      read_content(folder, names, [&](const std::string& name, std::string_view bytes) {
        write_atomically(copies, name, bytes, Existing::kReplace);
      });
  std::string sums;
  // Hash, two spaces, name: the layout that sha256sum -c reads.
  for (const CopiedFile& file : content.files) sums += file.sha256 + "  " + file.name + "\n";
  write_atomically(copies, "SHA256SUMS", sums, Existing::kReplace);
  // All five texts are built before the first is written, so a missing asset stops the run with
  // the old page in place. index.html comes last, after the copies it links to.
  const std::pair<const char*, std::string> top[] = {
      {"board.css", std::string(asset("board.css"))},
      {"lookup.js", std::string(asset("lookup.js"))},
      {"favicon.svg", std::string(asset("favicon.svg"))},
      {"ballot-index.js", index_script(content)},
      {"index.html", page_html(content, report)},
  };
  for (const auto& [name, text] : top) write_atomically(site, name, text, Existing::kReplace);

  for (const std::string& name : earlier) {
    // Deletes what the earlier mark lists and this run did not write, but only names of the shape
    // written here: a plain file, or one in record/. "a/b/c", "record/" and dot names are skipped,
    // and "../x" matches neither branch below. Without a slash, npos + 1 is 0 and the leaf is the
    // whole name.
    const std::string leaf = name.substr(name.rfind('/') + 1);
    if (written.count(name) != 0 || name.find('/') != name.rfind('/') || leaf.empty() ||
        leaf[0] == '.')
      continue;
    if (name.rfind(prefix, 0) == 0)
      copies.remove(name.substr(prefix.size()));
    else if (name.find('/') == std::string::npos)
      site.remove(name);
  }
  // Narrowed only after the deletions: if one fails, the mark still names the old files and the
  // next run can finish the job.
  write_atomically(site, kBoardMark, mark_text(written), Existing::kReplace);
  return {written.size(), content.codes.size()};
}

}  // namespace ectally::record
