#pragma once
// The record folder as the election's steps see it, shared by the steps of every kind of
// election: its files read one line each under the reading rules of the record, written whole
// or not at all, under the folder's lock for a step that writes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/text.h"
#include "record/layout.h"
#include "record/record_files.h"
#include "steps/advice.h"
#include "steps/election_proofs.h"

namespace ectally::steps {

using record::kMostOptions;
using record::kMostTrustees;
constexpr std::size_t kLargestLine = 45 * 8 + 2;  // a public line or joint key: 6 tokens

inline std::string trustee_file(std::int32_t trustee, const char* suffix) {
  return record::trustee_file(static_cast<std::size_t>(trustee), suffix);
}

class Record {
 public:
  enum class Access { kRead, kWrite };
  // A step that writes holds the folder's lock for its whole length, so that two steps never
  // interleave their files; it first clears what writers killed before it left behind.
  Record(const Context& context, const std::string& path, Access access);

  const Folder& folder() const { return folder_; }
  const record::RecordFolder& reader() const { return reader_; }
  const std::string& path() const { return folder_.path(); }
  Advice advice() const { return advice_; }
  bool has(const std::string& name) const { return folder_.has(name); }

  // The one line of `name`; a missing, empty, torn or two-line file is refused by name.
  std::string line(const std::string& name, std::size_t largest = kLargestLine) const;
  // The election, read once: refused when no election was made in the folder.
  const ElectionNames& election() const;
  // The joint key read with the election; refused as line() refuses it when it is missing or
  // does not read.
  const std::string& joint_key() const;
  // The trustees that published a key, 1 to N without a gap.
  std::int32_t trustees() const;
  // The names of the folder's entries, files and folders alike.
  std::vector<std::string> names() const;
  // A trustee's public line; a key share with its secret line still in it is named as such.
  std::string public_line(std::int32_t trustee) const;
  void write(const std::string& name, std::string_view text, Existing existing) const;

 private:
  Advice advice_;
  Folder folder_;
  record::RecordFolder reader_;
  mutable std::optional<ElectionNames> election_;
};

void require_open(const Record& record);
void require_trustee(std::int32_t trustee);
// A secret file may not lie in the record, which is published, nor in any folder beneath it.
void require_outside(const Record& record, const std::string& secret_file);
// Writes a trustee's new secret file; one that exists already is refused, never overwritten.
void write_new_secret_file(const std::string& secret_file, std::string_view secret);
// What a lost trustee secret file means, for a person: `threshold` 0 for an election that every
// trustee decrypts, else the t of a t-of-n election.
std::string lost_secret_meaning(std::size_t threshold);
// Refuses a secret file that is not there, saying what its loss means for the election.
void require_secret_there(const std::string& secret_file, std::size_t threshold);
// The status line of the joint key: not yet made, the election open, closed or counted;
// `decrypters` says who decrypts once the box is closed.
std::string joint_key_line(const Record& record, const std::string& decrypters);
// The advice of the step that holds `record`: see advice.h.
inline std::string advised(const Record& record, const std::string& for_commands,
                           const std::string& for_calls) {
  return advised(record.advice(), for_commands, for_calls);
}
inline std::string command(const char* step, const Record& record,
                           const std::string& trustee = "") {
  return command(record.advice(), step, record.path(), trustee);
}
inline std::string step_name(const Record& record, const char* step) {
  return step_name(record.advice(), step);
}

}  // namespace ectally::steps
