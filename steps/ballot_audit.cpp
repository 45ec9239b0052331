#include "steps/ballot_audit.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "group/curve.h"
#include "proof/ballot_audit.h"
#include "record/ballot_box.h"
#include "record/layout.h"
#include "steps/election_proofs.h"
#include "steps/step_record.h"

namespace ectally::steps {
namespace {

// The line appended whole and flushed; the folder flushed too when the file is new, so that
// the name outlives a crash as well as the line. A last line without its line feed (which the
// readers take) is ended first.
void append_audited(const Folder& folder, const std::string& line) {
  const bool fresh = !folder.has(record::kAuditedFile);
  const record::FileHandle file(
      ::openat(folder.fd(), record::kAuditedFile, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (file.get() < 0) throw FileError(record::kAuditedFile, errno);
  const off_t size = ::lseek(file.get(), 0, SEEK_END);
  if (size < 0) throw FileError(record::kAuditedFile, errno);
  char last = '\n';
  if (size > 0 && ::pread(file.get(), &last, 1, size - 1) != 1)
    throw FileError(record::kAuditedFile, errno);
  std::string whole = last == '\n' ? line : '\n' + line;
  whole += '\n';
  if (!write_all(file.get(), whole.data(), whole.size()) || ::fsync(file.get()) != 0)
    throw FileError(record::kAuditedFile, errno);
  if (fresh) folder.sync();
}

}  // namespace

std::int32_t audit_ballot(const Context& context, const std::string& folder,
                          const std::string& line) {
  const Record record(context, folder, Record::Access::kRead);
  const ElectionNames& election = record.election();
  require_open(record);
  const proof::Election points = election_points(election, &record.joint_key());
  const Curve curve(Seeding::at_first_draw);
  const proof::AuditOutcome outcome =
      proof::check_audited_line(curve, points, election.election_id, line);
  if (!outcome.problem.empty())
    refuse(outcome.unreadable ? ECTALLY_E_INVALID : ECTALLY_E_PROOF, outcome.problem);
  const std::string ballot(outcome.ballot_text);
  const auto options = static_cast<std::size_t>(election.options);
  // The cast ballots' intake takes this lock too: while it is held no ballot is cast.
  const record::BallotBox box(record.folder());
  std::size_t at = 0, found = 0;
  record::BoxReader(record.folder()).each_line(0, [&](const std::string& in_box) {
    ++at;
    if (record::leading_ballot(in_box, options) == ballot) found = at;
    return found != 0;
  });
  if (found != 0)
    refuse(ECTALLY_E_INVALID, "the same ballot as " + std::string(record::kBallotsFile) + " line " +
                                  std::to_string(found) +
                                  ": the ballot was cast, and a cast ballot is never audited");
  append_audited(record.folder(), line);
  return outcome.choice;
}

}  // namespace ectally::steps
