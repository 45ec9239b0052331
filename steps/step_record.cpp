/*
 * Gives the election steps their hold on one record folder: opening and locking it, reading its
 * files, writing them, and refusing a step whose ground is not there. A step builds a Record, asks
 * the require functions and the reading methods whether it may go on, and writes through the same
 * object. How far an election has come is not stored as a state but told from which files exist.
 * The folder stays open as long as the Record does, and the listing works on a copy of its
 * descriptor.
 */
#include "steps/step_record.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>

#include "base/secret_file.h"

namespace ectally::steps {
namespace {

// Stands apart from the constructor so that its initializer list can turn a FileError into a
// refusal.
Folder open_folder(const std::string& path) {
  try {
    return Folder(path);
  } catch (const FileError& error) {
    if (error.error() == ENOMEM) throw std::bad_alloc();
    refuse(ECTALLY_E_READ, error.what());
  }
}

}  // namespace

Record::Record(const Context& context, const std::string& path, Access access)
    : advice_(context.advice), folder_(open_folder(path)), reader_(path) {
  if (access == Access::kRead) return;
  // The lock comes before the cleaning: without it, a temporary file that another writer is still
  // using could be taken for a stale one. A reader has returned by now and changes nothing.
  folder_.lock();
  folder_.remove_stale_temporaries();
}

std::string Record::line(const std::string& name, std::size_t largest) const {
  std::string line;
  if (std::optional<Verdict> fault = record::read_line(reader_, path(), name, largest, line))
    refuse(fault->status, std::move(fault->message));
  return line;
}

const ElectionNames& Record::election() const {
  // Read once and kept, so references handed out stay good, but a joint key written after the
  // first call is not seen through this Record.
  if (election_) return *election_;
  if (!has(record::kParamsFile))
    refuse(ECTALLY_E_STEP, path() + ": no election here (no " + std::string(record::kParamsFile) +
                               "): run " + command("election new", *this) + " first");
  return election_.emplace(election_names(record::read_election(reader_, path())));
}

const std::string& Record::joint_key() const {
  const ElectionNames& read = election();
  if (!read.joint_key)
    refuse(ECTALLY_E_STEP, std::string(record::kJointKeyFile) + ": missing from " + path());
  return read.joint_key->get();
}

std::vector<std::string> Record::names() const {
  std::vector<std::string> names;
  // The copy shares the folder's lock: it is closed however the listing ends.
  const int copy = ::dup(folder_.fd());
  if (copy < 0) throw FileError(path(), errno);
  // closedir also closes the descriptor it was given, hence the copy. When fdopendir fails the
  // pointer is null and its deleter does not run, so the copy is closed by hand below.
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(copy), ::closedir);
  if (!listing) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(copy);
    throw FileError(path(), error);
  }
  // The copy shares the folder's reading offset: start from the first entry.
  ::rewinddir(listing.get());
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return names;
}

// Counts the public key files, whose numbers must run from 1 without a gap. With files for 1, 2
// and 4 the count reaches 2, then 4 is not 3, and the refusal names the missing file of trustee 3.
// No files give 0.
std::int32_t Record::trustees() const {
  std::set<std::int32_t> found;
  for (const std::string& name : names()) {
    const std::string head = record::kTrusteePrefix;
    const std::string tail = record::kPublicSuffix;
    if (name.rfind(head, 0) != 0 || name.size() <= head.size() + tail.size() ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    const std::string number = name.substr(head.size(), name.size() - head.size() - tail.size());
    // At most four digits keeps stoi from overflowing, and no leading zero means each number has
    // one spelling. Other names are skipped, not refused.
    if (number.size() > 4 || number[0] == '0' ||
        number.find_first_not_of("0123456789") != std::string::npos)
      continue;
    found.insert(std::stoi(number));
  }
  std::int32_t count = 0;
  for (std::int32_t trustee : found) {
    if (trustee != count + 1)
      refuse(ECTALLY_E_STEP, trustee_file(count + 1, record::kPublicSuffix) + ": missing, though " +
                                 trustee_file(trustee, record::kPublicSuffix) + " is there: run " +
                                 command("trustee keygen", *this, std::to_string(count + 1)));
    count = trustee;
  }
  return count;
}

std::string Record::public_line(std::int32_t trustee) const {
  const std::string name = trustee_file(trustee, record::kPublicSuffix);
  // Read first with room for two lines, to tell an unstripped key share from other faults; those
  // are left to line() below.
  record::ArtifactText file = reader_.artifact(name, 2 * kLargestLine);
  if (file.missing) refuse(ECTALLY_E_STEP, name + ": missing from " + path());
  // Matches the reader's message word for word: if that wording changes, this refusal no longer
  // applies and the general one is given.
  if (file.problem == name + " line 2: a second line")
    refuse(ECTALLY_E_INVALID, name +
                                  " line 2: a second line: a key share that still holds its "
                                  "secret line; only the public line may be published");
  return line(name);
}

// Callers pass the text without its line feed, which is added here so that it goes out in the same
// atomic write.
void Record::write(const std::string& name, std::string_view text, Existing existing) const {
  std::string whole(text);
  whole += '\n';
  write_atomically(folder_, name, whole, existing);
}

void require_open(const Record& record) {
  if (!record.has(record::kJointKeyFile))
    refuse(ECTALLY_E_STEP,
           "the election is not open yet (no " + std::string(record::kJointKeyFile) + "): run " +
               command("election open", record) + " once every trustee has made a key");
}

void require_trustee(std::int32_t trustee) {
  if (trustee < 1 || trustee > kMostTrustees)
    refuse(ECTALLY_E_ARGUMENT, "trustee " + std::to_string(trustee) +
                                   ": a trustee is numbered from 1 to " +
                                   std::to_string(kMostTrustees));
}

void require_outside(const Record& record, const std::string& secret_file) {
  if (lies_in_folder(secret_file, record.path()))
    refuse(ECTALLY_E_ARGUMENT, secret_file +
                                   ": inside the record folder, which is published; "
                                   "keep the secret file elsewhere");
}

// The latest stage is tested first, since earlier files can still be there: with both an aggregate
// and a joint key the box is closed, not open. `decrypters` is used only between closing and
// tally.
std::string joint_key_line(const Record& record, const std::string& decrypters) {
  std::string state = "not yet";
  if (record.has(record::kTallyFile))
    state = "made; the ballot box is closed and the election counted";
  else if (record.has(record::kAggregateFile))
    state = "made; the ballot box is closed: no ballot is taken, " + decrypters;
  else if (record.has(record::kJointKeyFile))
    state = "made, the election is open";
  return "joint key: " + state + "\n";
}

// Relies on the write itself to fail on a taken name, which leaves no gap between a check and the
// write. Other failures pass on unchanged as FileError.
void write_new_secret_file(const std::string& secret_file, std::string_view secret) {
  try {
    write_secret_file(secret_file, secret);
  } catch (const FileError& failure) {
    if (failure.error() == EEXIST)
      refuse(ECTALLY_E_ARGUMENT, secret_file +
                                     ": exists already, and a secret file is never "
                                     "overwritten; choose a new name");
    throw;
  }
}

// A threshold of 0 stands for an election in which every trustee must decrypt.
std::string lost_secret_meaning(std::size_t threshold) {
  if (threshold == 0)
    return "a trustee's secret file is the only copy of its secret: one lost, the election can "
           "never be counted, for every trustee decrypts";
  return "a trustee that loses its secret file can neither deal nor decrypt; the election is "
         "counted while " +
         std::to_string(threshold) + " qualified trustees keep theirs";
}

// Refuses only a name that does not exist. lstat does not follow links, so a dangling link counts
// as there, and other errors are left to whoever opens the file.
void require_secret_there(const std::string& secret_file, std::size_t threshold) {
  struct stat status {};
  if (::lstat(secret_file.c_str(), &status) != 0 && errno == ENOENT)
    refuse(ECTALLY_E_READ, secret_file + ": " + std::strerror(ENOENT) + " (" +
                               lost_secret_meaning(threshold) + ")");
}

}  // namespace ectally::steps
