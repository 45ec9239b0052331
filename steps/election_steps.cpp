#include "steps/election_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "base/atomic_file.h"
#include "base/constant_time.h"
#include "base/printable.h"
#include "base/processors.h"
#include "base/secret_file.h"
#include "base/wipe.h"
#include "record/ballot_box.h"
#include "record/ballot_index.h"
#include "record/code_lookup.h"
#include "record/record.h"
#include "record/record_ballots.h"
#include "record/record_files.h"
#include "record/threshold_dealing.h"
#include "steps/step_record.h"
#include "steps/threshold_steps.h"
#include "steps/trustee_secret.h"

namespace ectally::steps {
namespace {

std::optional<record::BallotLine> split_ballot_line(const std::string& line,
                                                    const ElectionNames& election,
                                                    std::string& reason) {
  record::BallotLine parts;
  reason = record::cut_ballot_line(line, static_cast<std::size_t>(election.options),
                                   *election.version, parts);
  if (!reason.empty()) return std::nullopt;
  return parts;
}

// A line's ballot, by which the box tells ballots apart: the whole line when it is no ballot
// line of the election.
std::string ballot_of(const std::string& line, const ElectionNames& election) {
  record::BallotLine parts;
  return record::cut_ballot_line(line, static_cast<std::size_t>(election.options),
                                 *election.version, parts)
                 .empty()
             ? parts.ballot
             : line;
}

// The trustee count of an election that every trustee decrypts, 0 when its record declares
// none (made before the count was written, or without one).
std::size_t declared_trustees(const Record& record) {
  const ElectionNames& election = record.election();
  return election.trustees ? election.trustees->get() : 0;
}

}  // namespace

void new_election(const Context& context, const std::string& folder, std::int32_t options,
                  const std::string& label, std::int32_t trustees) {
  if (trustees == 0) return new_election_with(context, folder, options, label, {});
  if (trustees < 1 || trustees > kMostTrustees)
    refuse(ECTALLY_E_ARGUMENT, "trustee count " + std::to_string(trustees) +
                                   ": must be from 1 to " + std::to_string(kMostTrustees) +
                                   " (or 0 for a count the opening decides)");
  new_election_with(context, folder, options, label,
                    {{record::kTrusteeCountFile, std::to_string(trustees)}});
}

void new_election_with(const Context& context, const std::string& folder, std::int32_t options,
                       const std::string& label,
                       const std::vector<std::pair<std::string, std::string>>& files) {
  if (options < 1 || options > kMostOptions)
    refuse(ECTALLY_E_ARGUMENT, "option count " + std::to_string(options) + ": must be from 1 to " +
                                   std::to_string(kMostOptions));
  if (label.find_first_of("\r\n") != std::string::npos)
    refuse(ECTALLY_E_ARGUMENT, "label: one line of text, without CR or line feed");
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) throw FileError(folder, errno);
  const auto version = version_files();
  {
    // Looked at before the lock, whose taking clears temporary names: nothing in a folder of
    // someone else's is touched. What an earlier `new`, stopped before params, wrote is
    // written again; anything else is someone's other files, which the published record must
    // not take in.
    const Record probe(context, folder, Record::Access::kRead);
    std::set<std::string> own = {record::kOptionCountFile, record::kLabelFile};
    for (const auto& written : {version, files})
      for (const auto& [name, text] : written) own.insert(name);
    for (const std::string& name :
         probe.has(record::kParamsFile) ? std::vector<std::string>{} : probe.names())
      if (own.count(name) == 0 && !is_temporary_name(name))
        refuse(ECTALLY_E_ARGUMENT, folder + ": not empty (" + name +
                                       " is there): an election is made in a new or empty "
                                       "folder; choose another; nothing changed");
  }
  Record record(context, folder, Record::Access::kWrite);
  if (record.has(record::kParamsFile))
    refuse(ECTALLY_E_STEP, folder + ": holds an election already (" +
                               std::string(record::kParamsFile) +
                               " is there); nothing "
                               "changed");
  char* params = nullptr;
  ectally_error error{};
  if (ectally_param(0, &params, &error) != ECTALLY_OK) refuse(error.status, error.message);
  const std::string params_text(params);
  ectally_free(params);
  record.write(record::kOptionCountFile, std::to_string(options), Existing::kReplace);
  if (!label.empty()) record.write(record::kLabelFile, label, Existing::kReplace);
  for (const auto& [name, text] : version) record.write(name, text, Existing::kReplace);
  for (const auto& [name, text] : files) record.write(name, text, Existing::kReplace);
  // params last: it marks the election as made.
  record.write(record::kParamsFile, params_text, Existing::kRefuse);
}

void keygen(const Context& context, const std::string& folder, std::int32_t trustee,
            const std::string& secret_file) {
  require_trustee(trustee);
  Record record(context, folder, Record::Access::kWrite);
  const ElectionNames& election = record.election();
  if (threshold::is_threshold(record))
    refuse(ECTALLY_E_STEP,
           "an election of any t of n trustees (threshold is there): its trustees run " +
               step_name(record, "trustee commit") + " instead; nothing changed");
  if (record.has(record::kJointKeyFile))
    refuse(ECTALLY_E_STEP, "the election is open (" + std::string(record::kJointKeyFile) +
                               " is there): no trustee can be added; "
                               "nothing changed");
  const std::size_t count = declared_trustees(record);
  if (count != 0 && static_cast<std::size_t>(trustee) > count)
    refuse(ECTALLY_E_ARGUMENT, "trustee " + std::to_string(trustee) +
                                   ": this election has trustees 1 to " + std::to_string(count) +
                                   " (" + std::string(record::kTrusteeCountFile) +
                                   "); nothing changed");
  const std::string public_name = trustee_file(trustee, record::kPublicSuffix);
  if (record.has(public_name))
    refuse(ECTALLY_E_STEP, "trustee " + std::to_string(trustee) + " has a key already (" +
                               public_name + " is there); nothing changed");
  require_outside(record, secret_file);
  Proved share = prove_key(election, trustee);
  const std::size_t line_feed = share.artifact.find('\n');
  const std::string public_line(share.artifact.substr(0, line_feed));
  {
    Text secret = share.artifact.substr(line_feed + 1);
    // The secret first, never over an existing file: a trustee whose secret could not be kept
    // publishes nothing.
    write_new_secret_file(secret_file, secret);
  }
  record.write(trustee_file(trustee, record::kKeyProofSuffix), share.proof, Existing::kReplace);
  record.write(public_name, public_line, Existing::kRefuse);
}

std::string open(const Context& context, const std::string& folder, bool close_dealing) {
  Record record(context, folder, Record::Access::kWrite);
  const ElectionNames& election = record.election();
  if (record.has(record::kJointKeyFile))
    refuse(ECTALLY_E_STEP, "the election is open already (" + std::string(record::kJointKeyFile) +
                               " is there); nothing changed");
  if (threshold::is_threshold(record)) return threshold::open(record, election, close_dealing);
  if (close_dealing)
    refuse(ECTALLY_E_ARGUMENT,
           "close_dealing: an election that every trustee decrypts has no dealing to close; "
           "nothing changed");
  const std::int32_t trustees = record.trustees();
  const std::size_t count = declared_trustees(record);
  // Every trustee of the declared count decrypts: a joint key without one of them would
  // leave the others unable to count, and with too few it would not be the election's.
  if (count != 0 && static_cast<std::size_t>(trustees) > count)
    refuse(ECTALLY_E_INVALID,
           trustee_file(static_cast<std::int32_t>(count) + 1, record::kPublicSuffix) +
               ": there, though " + std::string(record::kTrusteeCountFile) + " is " +
               std::to_string(count) + "; nothing changed");
  if (count != 0 && static_cast<std::size_t>(trustees) < count) {
    std::string due;
    for (std::size_t t = static_cast<std::size_t>(trustees) + 1; t <= count; ++t)
      due += (due.empty() ? "" : ", ") + std::to_string(t);
    refuse(
        ECTALLY_E_STEP,
        plural(static_cast<std::size_t>(trustees), "trustee has", "trustees have") +
            " made a key of the " + std::to_string(count) + " the election has (" +
            std::string(record::kTrusteeCountFile) + "): trustee " + due + " must run " +
            command("trustee keygen", record, advised(record, std::to_string(trustees + 1), "")) +
            "; nothing changed");
  }
  if (trustees == 0)
    refuse(ECTALLY_E_STEP, "no trustee has made a key: run " +
                               command("trustee keygen", record, "1") + " for each trustee");
  std::string lines, proofs;
  for (std::int32_t t = 1; t <= trustees; ++t) {
    const std::string line = record.public_line(t);
    const std::string proof_name = trustee_file(t, record::kKeyProofSuffix);
    const std::string proof = record.line(proof_name);
    check_key(election, t, line, proof, proof_name + " line 1");
    lines += line + "\n";
    proofs += proof + "\n";
  }
  std::string joint;
  try {
    joint = joint_key(election, lines, proofs);
  } catch (Refusal& failure) {
    // combpk names the trustee by its line; the record names it by its file.
    std::string& message = failure.verdict.message;
    for (std::int32_t t = trustees; t >= 1; --t) {
      const std::string line = "public line " + std::to_string(t);
      for (std::size_t at = message.find(line); at != std::string::npos;
           at = message.find(line, at + 1))
        message.replace(at, line.size(), trustee_file(t, record::kPublicSuffix) + " line 1");
    }
    throw;
  }
  if (!record.has(record::kBallotsFile))
    write_atomically(record.folder(), record::kBallotsFile, "", Existing::kRefuse);
  record.write(record::kJointKeyFile, joint, Existing::kRefuse);
  return "the election is open: the joint key of " +
         plural(static_cast<std::size_t>(trustees), "trustee", "trustees") +
         ", every key proof checked; the ballot box takes ballots";
}

namespace {

// The election of a record whose ballot box takes ballots; refused otherwise.
ElectionNames election_taking_ballots(const Record& record) {
  const ElectionNames& election = record.election();
  require_open(record);
  if (record.has(record::kAggregateFile))
    refuse(ECTALLY_E_STEP, "the ballot box is closed (" + std::string(record::kAggregateFile) +
                               " is there): no ballot can be cast");
  return election;
}

}  // namespace

std::int32_t vote_options(const Context& context, const std::string& folder) {
  const Record record(context, folder, Record::Access::kRead);
  return election_taking_ballots(record).options;
}

Vote vote(const Context& context, const std::string& folder, std::int32_t choice) {
  Record record(context, folder, Record::Access::kRead);
  const ElectionNames election = election_taking_ballots(record);
  const std::string& joint = record.joint_key();
  // The choice is the voter's secret: only whether it is one of the options is looked at, by
  // a mask, and the message says what it must be, never what it was.
  std::uint32_t is_option = ct::in_range_32(choice, 1, election.options);
  ct::declassify(&is_option, sizeof is_option);
  if (is_option == 0)
    refuse(ECTALLY_E_ARGUMENT,
           "the choice must be a whole number from 1 to " + std::to_string(election.options));
  Proved proved = prove_ballot(election, joint, choice);
  Vote out;
  out.line = proved.artifact;
  out.line += ' ';
  out.line += proved.proof.c_str();
  out.code = record::ballot_code(std::string(proved.artifact.c_str()), proved.proof);
  return out;
}

namespace {

constexpr std::size_t kAddBatchBytes = 8 << 20;

// An intake whose proof holds, looked up among the audited ballots and in the box (the
// indexes made at the first such line), and counted as the box's next line when it is new.
void take_line(const Record& record, const record::BallotBox& box, const ElectionNames& election,
               const std::map<std::string, std::size_t>& audited,
               std::optional<record::BallotIndex>& in_box,
               std::optional<record::BallotIndex>& codes, const std::string& line, Intake& intake) {
  const std::string ballot = ballot_of(line, election);
  const auto opened = audited.find(ballot);
  if (opened != audited.end()) {
    intake.accepted = false;
    intake.reason = "the same ballot as " + std::string(record::kAuditedFile) + " line " +
                    std::to_string(opened->second) +
                    ": the ballot was audited, and an audited ballot is never cast";
    return;
  }
  if (!in_box) {
    in_box.emplace(record.folder(), box,
                   [&election](const std::string& l) { return ballot_of(l, election); });
    // The voters' codes, for `find`: kept by the box's writers alongside.
    codes.emplace(record.folder(), box, record::kCodeIndex,
                  [](const std::string& l) { return record::ballot_code_of_line(l); });
  }
  const record::BallotIndex::Earlier earlier = in_box->earlier(ballot);
  if (earlier.line != 0) {
    intake.accepted = false;
    // The very line handed in again (a re-run intake, a voter told of a failure): the
    // ballot is in the box, as its voter wants; another line of that ballot is refused.
    intake.already = earlier.text == line;
    intake.line = earlier.line;
    if (!intake.already) {
      intake.code.clear();
      intake.reason = "the same ballot as " + std::string(record::kBallotsFile) + " line " +
                      std::to_string(earlier.line) + ": it is in the box already";
    }
    return;
  }
  in_box->add(ballot, line);
  codes->add(intake.code, line);
}

// The intakes of an add, kept until the box is flushed: in a file without a name in the
// record's folder (gone with the process, whatever ends it), so that an add of any number of
// lines holds a buffer of them; in memory where the file system has no such files.
class IntakeSpool {
 public:
  explicit IntakeSpool(const Folder& folder)
      : file_(::openat(folder.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)) {}
  void add(const Intake& intake) {
    if (intake.accepted) {
      buffer_ += 'a' + intake.code;
    } else if (intake.already) {
      buffer_ += 'l' + std::to_string(intake.line) + ' ' + intake.code;
    } else {
      buffer_ += 'r' + intake.reason;
    }
    buffer_ += '\n';
    if (file_.get() >= 0 && buffer_.size() >= kSpoolBytes) spill();
  }
  void replay(const IntakeOf& each) {
    if (file_.get() < 0) return replay_text(buffer_, each);
    spill();
    if (::lseek(file_.get(), 0, SEEK_SET) < 0) throw FileError("an add's intakes", errno);
    std::string text;
    std::vector<char> block(kSpoolBytes);
    while (true) {
      const long got = record::read_some(file_.get(), block.data(), block.size());
      if (got < 0) throw FileError("an add's intakes", errno);
      if (got == 0) break;
      text.append(block.data(), static_cast<std::size_t>(got));
      const std::size_t end = text.rfind('\n');
      if (end == std::string::npos) continue;
      replay_text(text.substr(0, end + 1), each);
      text.erase(0, end + 1);
    }
  }

 private:
  static constexpr std::size_t kSpoolBytes = 1 << 20;
  void spill() {
    if (!write_all(file_.get(), buffer_.data(), buffer_.size()))
      throw FileError("an add's intakes", errno);
    buffer_.clear();
  }
  static void replay_text(const std::string& text, const IntakeOf& each) {
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      Intake intake;
      const std::string rest = text.substr(start + 1, end - start - 1);
      if (text[start] == 'a') {
        intake.accepted = true;
        intake.code = rest;
      } else if (text[start] == 'l') {
        const std::size_t space = rest.find(' ');
        intake.already = true;
        intake.line = static_cast<std::size_t>(std::stoull(rest.substr(0, space)));
        intake.code = rest.substr(space + 1);
      } else {
        intake.reason = rest;
      }
      each(intake);
    }
  }

  record::FileHandle file_;
  std::string buffer_;
};

}  // namespace

void add_ballot_stream(const Context& context, const std::string& folder,
                       const NextBallotLine& next, const IntakeOf& each,
                       const AddProgress& progress, unsigned threads) {
  Record record(context, folder, Record::Access::kRead);
  const ElectionNames& election = record.election();
  require_open(record);
  const std::string& joint = record.joint_key();
  record::ElectionTexts texts;
  texts.params = election.params;
  texts.joint_key = joint;
  texts.option_count = static_cast<std::size_t>(election.options);
  texts.version = election.version;
  texts.election_id = election.election_id;
  record::BallotLineVerifier verifier(texts, threads == 0 ? available_processors() : threads);
  const std::size_t longest = record::longest_ballot_line(texts.option_count, *texts.version);
  // One lock for the rest of the add once its first batch is checked, so that intakes check
  // their first batches (a booth's one ballot) at once: the lines are appended batch by batch
  // and flushed once.
  std::optional<record::BallotBox> box;
  bool closed = false;
  std::map<std::string, std::size_t> audited;  // ballot text to its line in `audited`
  const auto lock_box = [&] {
    box.emplace(record.folder());
    closed = record.has(record::kAggregateFile);
    // Read under the box's lock, which a booth's audit intake also takes, so that a ballot is
    // never both cast and audited.
    const std::vector<std::string> audited_lines = record::read_audited_lines(record.folder());
    for (std::size_t i = 0; i < audited_lines.size(); ++i)
      audited.emplace(
          record::leading_ballot(audited_lines[i], static_cast<std::size_t>(election.options)),
          i + 1);
  };
  // Made at the first ballot whose proof holds: an index that needs building is left for an
  // add that takes a ballot.
  std::optional<record::BallotIndex> in_box, codes;
  // What each line became, handed out once the box is flushed: a code is never told before
  // its ballot is on the disk. The lines themselves are not kept past their batch.
  IntakeSpool intakes(record.folder());
  std::size_t checked = 0;
  std::vector<std::string> lines;
  std::string line;
  bool more = true;
  while (more) {
    lines.clear();
    std::size_t bytes = 0;
    while (lines.size() < verifier.lines_at_once() && bytes < kAddBatchBytes &&
           (more = next(line))) {
      bytes += line.size();
      lines.push_back(std::move(line));
    }
    if (lines.empty()) break;
    const std::vector<char> holds = verifier.verify(lines, longest);
    if (!box) lock_box();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Intake intake;
      const auto parts = split_ballot_line(lines[i], election, intake.reason);
      if (parts) {
        try {
          // A proof the batch refused is checked alone, for the reason it fails.
          if (holds[i] == 0) check_ballot(election, joint, parts->ballot, parts->proof);
          intake.accepted = true;
          intake.code = record::ballot_code(parts->ballot, parts->proof);
        } catch (const Refusal& failure) {
          intake.reason = failure.verdict.message;
        }
      }
      if (intake.accepted && closed) {
        intake.accepted = false;
        intake.code.clear();
        intake.reason = "the ballot box is closed (" + std::string(record::kAggregateFile) +
                        " is there): the ballot was not taken";
      }
      if (intake.accepted)
        take_line(record, *box, election, audited, in_box, codes, lines[i], intake);
      intakes.add(intake);
    }
    checked += lines.size();
    if (in_box) {
      box->write(in_box->added());
      in_box->appended();
      codes->appended();
    }
    if (progress) progress(checked);
  }
  if (!box) lock_box();
  box->commit();
  // After the box holds the ballots, never before: an index never covers a line not there.
  if (in_box) {
    in_box->save();
    codes->save();
  }
  intakes.replay(each);
}

std::vector<Intake> add_ballots(const Context& context, const std::string& folder,
                                const std::vector<std::string>& lines) {
  std::size_t at = 0;
  std::vector<Intake> intakes;
  add_ballot_stream(
      context, folder,
      [&](std::string& line) {
        if (at == lines.size()) return false;
        line = lines[at++];
        return true;
      },
      [&](const Intake& intake) { intakes.push_back(intake); }, {}, 0);
  return intakes;
}

namespace {

// The box's ballots handed to addec as one stream, the box read once: each line's ballot and a
// line feed, a chunk of lines at a time. Each ballot's print is kept on the way, for a ballot
// twice in the box would be counted twice: the box's writers never let one in, but a damaged
// index, or a hand, may have.
class BoxBallots {
 public:
  BoxBallots(const record::BoxReader& box, const ElectionNames& election)
      : box_(box), election_(election) {}

  ectally_reader reader() { return {&BoxBallots::read, this}; }
  std::size_t lines() const { return lines_; }
  // The first ballot found again: its line and the line it was first on.
  const std::optional<std::pair<std::size_t, std::size_t>>& repeat() const { return repeat_; }
  // Reads what the sum left unread, looking for a repeat only.
  void finish() {
    while (!repeat_ && next_chunk()) pending_.clear();
  }

 private:
  static constexpr std::size_t kChunkBytes = 1 << 20;

  static ptrdiff_t read(void* context, char* buffer, std::size_t size) {
    auto& self = *static_cast<BoxBallots*>(context);
    if (self.at_ == self.pending_.size()) {
      self.pending_.clear();
      self.at_ = 0;
      if (self.repeat_) return -1;  // the box is refused: the sum stops
      if (!self.next_chunk()) return 0;
    }
    const std::size_t take = std::min(size, self.pending_.size() - self.at_);
    std::memcpy(buffer, self.pending_.data() + self.at_, take);
    self.at_ += take;
    return static_cast<ptrdiff_t>(take);
  }

  bool next_chunk() {
    const std::uint64_t taken = box_.each_line(offset_, [&](const std::string& line) {
      offset_ += line.size() + 1;
      ++lines_;
      const std::string ballot = ballot_of(line, election_);
      const auto [there, fresh] = first_line_.emplace(record::ballot_print(ballot), lines_);
      if (!fresh) repeat_.emplace(lines_, there->second);
      pending_ += ballot;
      pending_ += '\n';
      return repeat_.has_value() || pending_.size() >= kChunkBytes;
    });
    return taken != 0 && !repeat_;
  }

  struct PrintHash {
    std::size_t operator()(const record::BallotPrint& print) const {
      std::size_t hash = 0;
      std::memcpy(&hash, print.data(), sizeof hash);
      return hash;
    }
  };

  const record::BoxReader& box_;
  const ElectionNames& election_;
  std::uint64_t offset_ = 0;
  std::size_t lines_ = 0;
  std::string pending_;
  std::size_t at_ = 0;
  std::unordered_map<record::BallotPrint, std::size_t, PrintHash> first_line_;
  std::optional<std::pair<std::size_t, std::size_t>> repeat_;
};

}  // namespace

std::string close(const Context& context, const std::string& folder) {
  Record record(context, folder, Record::Access::kWrite);
  const ElectionNames& election = record.election();
  require_open(record);
  record::BallotBox box(record.folder());
  if (record.has(record::kAggregateFile))
    refuse(ECTALLY_E_STEP, "the ballot box is closed already (" +
                               std::string(record::kAggregateFile) +
                               " is there); nothing "
                               "changed");
  if (box.size() == 0)
    refuse(ECTALLY_E_STEP, "the ballot box is empty: add ballots with " +
                               command("ballot-box add", record) + " first");
  // Read without a lock of its own: the box's lock, held above, keeps every writer out.
  const record::BoxReader reader(record.folder());
  BoxBallots ballots(reader, election);
  const ectally_reader source = ballots.reader();
  char* aggregate = nullptr;
  ectally_error error{};
  const ectally_status status = ectally_addec_stream(&source, election.options, &aggregate, &error);
  if (status != ECTALLY_OK) {
    ectally_free(aggregate);
    ballots.finish();
  }
  if (const auto& repeat = ballots.repeat())
    refuse(ECTALLY_E_INVALID, std::string(record::kBallotsFile) + " line " +
                                  std::to_string(repeat->first) + ": the same ballot as line " +
                                  std::to_string(repeat->second) +
                                  ", which would be counted twice: the box stays open, "
                                  "nothing changed");
  if (status != ECTALLY_OK)
    refuse(error.status, std::string(record::kBallotsFile) + ": " + std::string(error.message));
  const std::string aggregate_text(aggregate);
  ectally_free(aggregate);
  record.write(record::kAggregateFile, aggregate_text, Existing::kRefuse);
  return "the ballot box is closed: the aggregate of " +
         plural(ballots.lines(), "ballot", "ballots");
}

void decrypt(const Context& context, const std::string& folder, std::int32_t trustee,
             const std::string& secret_file) {
  require_trustee(trustee);
  Record record(context, folder, Record::Access::kWrite);
  const ElectionNames& election = record.election();
  require_open(record);
  if (!record.has(record::kAggregateFile))
    refuse(ECTALLY_E_STEP, "the ballot box is still open (no " +
                               std::string(record::kAggregateFile) + "): run " +
                               command("election close", record) + " first");
  require_outside(record, secret_file);
  if (threshold::is_threshold(record))
    return threshold::decrypt(record, election, trustee, secret_file);
  const std::string public_name = trustee_file(trustee, record::kPublicSuffix);
  if (!record.has(public_name))
    refuse(ECTALLY_E_ARGUMENT, "trustee " + std::to_string(trustee) +
                                   " has no key in this "
                                   "election (" +
                                   public_name + " is missing)");
  const std::string partial_name = trustee_file(trustee, record::kPartialSuffix);
  if (record.has(partial_name))
    refuse(ECTALLY_E_STEP, "trustee " + std::to_string(trustee) + " has decrypted already (" +
                               partial_name + " is there); nothing changed");
  const std::string public_line = record.public_line(trustee);
  const std::string& joint = record.joint_key();
  const std::string aggregate = record.line(record::kAggregateFile, 1 << 30);
  require_secret_there(secret_file, 0);
  const Text secret_line = read_secret_line_file(secret_file);
  const proof::Election points = election_points(election, &joint);
  const SecretScalar secret = secret_scalar_of(secret_line);
  Proved partial = prove_partial(election, points, trustee, secret, aggregate);
  const std::string partial_text(partial.artifact.c_str());
  try {
    check_partial(election, joint, trustee, public_line, aggregate, partial_text, partial.proof,
                  "");
  } catch (const Refusal&) {
    refuse(ECTALLY_E_ARGUMENT, secret_file + ": not the secret of trustee " +
                                   std::to_string(trustee) + " (its decryption does not match " +
                                   public_name + "); nothing changed");
  }
  record.write(trustee_file(trustee, record::kPartialProofSuffix), partial.proof,
               Existing::kReplace);
  record.write(partial_name, partial_text, Existing::kRefuse);
}

std::string tally(const Context& context, const std::string& folder) {
  Record record(context, folder, Record::Access::kWrite);
  const ElectionNames& election = record.election();
  require_open(record);
  if (!record.has(record::kAggregateFile))
    refuse(ECTALLY_E_STEP, "the ballot box is still open (no " +
                               std::string(record::kAggregateFile) + "): run " +
                               command("election close", record) + " first");
  if (record.has(record::kTallyFile))
    refuse(ECTALLY_E_STEP, "the tally is made already (" + std::string(record::kTallyFile) +
                               " is there): " + record.line(record::kTallyFile) +
                               "; nothing changed");
  if (threshold::is_threshold(record)) return threshold::tally(record, election);
  const std::int32_t trustees = record.trustees();
  const std::string& joint = record.joint_key();
  const std::string aggregate = record.line(record::kAggregateFile, 1 << 30);
  std::string partials;
  for (std::int32_t t = 1; t <= trustees; ++t) {
    const std::string name = trustee_file(t, record::kPartialSuffix);
    if (!record.has(name))
      refuse(ECTALLY_E_STEP, "trustee " + std::to_string(t) + " has not decrypted (" + name +
                                 " is missing): run " +
                                 command("trustee decrypt", record, std::to_string(t)));
    const std::string partial = record.line(name, 1 << 30);
    const std::string proof_name = trustee_file(t, record::kPartialProofSuffix);
    check_partial(election, joint, t, record.public_line(t), aggregate, partial,
                  record.line(proof_name, 1 << 30), proof_name + " line 1");
    partials += partial + "\n";
  }
  const auto ballots = static_cast<std::size_t>(record::count_ballot_lines(record.folder()));
  char* counts = nullptr;
  ectally_error error{};
  // No count exceeds the number of ballots.
  const ectally_status status =
      ectally_tally_bounded(election.params.c_str(), aggregate.c_str(), partials.c_str(),
                            election.options, ballots + 1, &counts, &error);
  if (status != ECTALLY_OK) {
    ectally_free(counts);
    refuse(status, error.message);
  }
  const std::string counts_text(counts);
  ectally_free(counts);
  record.write(record::kTallyFile, counts_text, Existing::kRefuse);
  return counts_text;
}

std::string find(const Context& context, const std::string& folder, const std::string& typed) {
  // The box writes a code in lower case; one copied in upper case is the same code.
  std::string code = typed;
  std::transform(code.begin(), code.end(), code.begin(), [](char c) {
    return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (code.size() != 64 || code.find_first_not_of("0123456789abcdef") != std::string::npos)
    refuse(ECTALLY_E_ARGUMENT, "\"" + printable_input(typed.substr(0, 70)) +
                                   "\": not a ballot code (64 hexadecimal digits)");
  Record record(context, folder, Record::Access::kRead);
  const ElectionNames& election = record.election();
  require_open(record);
  const record::CodeFound found =
      record::find_code(record.folder(), code,
                        [&election](const std::string& line) { return ballot_of(line, election); });
  if (found.line != 0)
    return std::string(record::kBallotsFile) + " line " + std::to_string(found.line);
  refuse(ECTALLY_E_ARGUMENT,
         "no ballot with the code " + code + " is in the box (" +
             plural(static_cast<std::size_t>(found.lines), "ballot", "ballots") + ")");
}

std::string status(const Context& context, const std::string& folder) {
  Record record(context, folder, Record::Access::kRead);
  std::string out;
  if (!record.has(record::kParamsFile))
    return "election: none in " + folder + "\nnext: " + command("election new", record) + "\n";
  const ElectionNames& election = record.election();
  out += "election: " + plural(static_cast<std::size_t>(election.options), "option", "options");
  if (record.has(record::kLabelFile)) out += ", \"" + record.line(record::kLabelFile, 4096) + "\"";
  out += ", record version " + std::to_string(election.version->number());
  if (election.version->names_election()) out += ", election id " + election.election_id;
  out += "\n";
  if (threshold::is_threshold(record)) return out + threshold::status(record, election);
  const std::int32_t trustees = record.trustees();
  const std::size_t count = declared_trustees(record);
  out += "trustees: " + plural(static_cast<std::size_t>(trustees), "key", "keys") + " published" +
         (count == 0 ? "" : " of " + std::to_string(count)) + "\n";
  // Once counted, no secret is needed any more.
  if (!record.has(record::kTallyFile)) out += "lost secret: " + lost_secret_meaning(0) + "\n";
  const bool open = record.has(record::kJointKeyFile);
  const bool closed = record.has(record::kAggregateFile);
  std::size_t ballots = 0;
  if (open) ballots = static_cast<std::size_t>(record::count_ballot_lines(record.folder()));
  out += joint_key_line(record, "every trustee decrypts");
  out += std::string(record::kBallotsFile) + ": " + std::to_string(ballots) +
         (closed ? ", the box is closed" : "") + "\n";
  std::int32_t decrypted = 0;
  std::string missing;
  for (std::int32_t t = 1; t <= trustees; ++t) {
    if (record.has(trustee_file(t, record::kPartialSuffix)))
      ++decrypted;
    else if (missing.empty())
      missing = std::to_string(t);
  }
  if (closed)
    out += "partial decryptions: " + std::to_string(decrypted) + " of " + std::to_string(trustees) +
           "\n";
  const bool counted = record.has(record::kTallyFile);
  if (counted)
    out += std::string(record::kTallyFile) + ": " + record.line(record::kTallyFile, 1 << 24) + "\n";
  std::string next;
  if (!open && trustees == 0)
    next = command("trustee keygen", record, "1");
  else if (!open && static_cast<std::size_t>(trustees) < count)
    next = command("trustee keygen", record, std::to_string(trustees + 1));
  else if (!open && count != 0)
    next = command("election open", record);
  else if (!open)
    next = command("trustee keygen", record, std::to_string(trustees + 1)) +
           " for another trustee, or " + command("election open", record);
  else if (!closed)
    next = command("vote", record) + " and " + command("ballot-box add", record) + ", then " +
           command("election close", record);
  else if (!missing.empty())
    next = command("trustee decrypt", record, missing);
  else if (!counted)
    next = command("election tally", record);
  else
    next = "nothing: the record is complete; check it with " + command("verify", record);
  out += "next: " + next + "\n";
  return out;
}

}  // namespace ectally::steps
