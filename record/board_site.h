#pragma once
// The results page of an election record: a static site, written from the record's files and
// the verifier's report, that works from files or any web server and loads nothing from
// elsewhere. It shows the label, the tally as a chart and a table, the report, a lookup of
// ballot codes from an index written beside the page, the audited ballots, and the record's
// files with their SHA-256.

#include <cstddef>
#include <stdexcept>
#include <string>

#include "record/record.h"

namespace ectally::record {

// The output folder holds files and is no board that write_board wrote: nothing is written.
class BoardRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BoardSummary {
  std::size_t files = 0;    // files written, the record's copies among them
  std::size_t ballots = 0;  // cast ballots in the lookup index
};

// The mark a board's folder holds, listing the files it wrote.
inline constexpr const char* kBoardMark = ".ectally-board";

// Writes the board of the record in `folder`, judged by `report` (verify_record's), into
// `out`, which is made when missing. Every file is written whole or not at all. Throws
// FolderError when the record's folder cannot be opened, BoardRefusal when `out` is not empty
// and holds no mark of a board, FileError when a file cannot be read or written.
BoardSummary write_board(const std::string& folder, const RecordReport& report,
                         const std::string& out);

// `text` for HTML: the five characters that can end a text or an attribute as entities.
std::string html_escaped(const std::string& text);

}  // namespace ectally::record
