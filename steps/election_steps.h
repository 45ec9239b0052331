#pragma once
// The steps of an election on its record folder, shared by the C calls, the command line and
// the Python package: new, keygen, open, vote, add ballots, close, decrypt, tally, find and
// status. Every file of the record is written whole or not at all, the last file of a step
// marks it done, and a step that is already done, or whose earlier steps are not, is refused
// (a Refusal of ECTALLY_E_STEP) before anything changes. Secrets stay outside the folder.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "steps/election_proofs.h"
#include "steps/step_record.h"

namespace ectally::steps {

// `trustees` 0 declares no count: the election opens with the keys there are, as records made
// before the count did; from 1 to 1000 it is written in `trustee-count`, and open waits for
// every one of them.
void new_election(const Context& context, const std::string& folder, std::int32_t options,
                  const std::string& label, std::int32_t trustees = 0);
// The same with more files, as name and text pairs, written before params marks the election.
void new_election_with(const Context& context, const std::string& folder, std::int32_t options,
                       const std::string& label,
                       const std::vector<std::pair<std::string, std::string>>& files);
void keygen(const Context& context, const std::string& folder, std::int32_t trustee,
            const std::string& secret_file);
// Returns what was done, for a person. `close_dealing` (a t-of-n election only) opens without
// the trustees whose round of the dealing is not done.
std::string open(const Context& context, const std::string& folder, bool close_dealing = false);

struct Vote {
  Text line;  // "BALLOT PROOF"
  std::string code;
};
Vote vote(const Context& context, const std::string& folder, std::int32_t choice);
// The option count of the election in `folder` when its ballot box takes ballots, refused as
// vote is otherwise: asked before a voter is asked for a choice.
std::int32_t vote_options(const Context& context, const std::string& folder);

// One ballot line handed to the box, and what became of it.
struct Intake {
  bool accepted = false;
  bool already = false;  // not taken: the very line is in the box already
  std::string code;      // when accepted or already there
  std::size_t line = 0;  // when already there: its line in the box
  std::string reason;    // when refused
};
// Each of `lines` checked (strict form, proof, not in the box yet, box not closed) and the
// accepted ones appended at once.
std::vector<Intake> add_ballots(const Context& context, const std::string& folder,
                                const std::vector<std::string>& lines);
// One add as one commit, its lines streamed: `next` gives each line (without its line feed)
// until it returns false; the lines are read, checked on up to `threads` threads (0: every
// processor) and appended batch by batch under one lock, the box flushed once, then its
// indexes written, and `each` is told each line's intake in order. Memory is bounded by the
// batch, not by the lines (the intakes wait for the flush in a file without a name); what
// grows is the indexes' slots of the new ballots. `progress`, when set,
// is told the lines checked so far after each batch. A disk that fails takes none of them.
using NextBallotLine = std::function<bool(std::string& line)>;
using IntakeOf = std::function<void(const Intake& intake)>;
using AddProgress = std::function<void(std::size_t lines)>;
void add_ballot_stream(const Context& context, const std::string& folder,
                       const NextBallotLine& next, const IntakeOf& each,
                       const AddProgress& progress, unsigned threads);

std::string close(const Context& context, const std::string& folder);
void decrypt(const Context& context, const std::string& folder, std::int32_t trustee,
             const std::string& secret_file);
std::string tally(const Context& context, const std::string& folder);
// "ballots line N" for the ballot whose code is `code`.
std::string find(const Context& context, const std::string& folder, const std::string& code);
std::string status(const Context& context, const std::string& folder);

}  // namespace ectally::steps
