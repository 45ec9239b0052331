#pragma once
// The steps of an election of any t of n trustees on its record folder (the files of README.md,
// "Any t of n trustees"). Each trustee K deals its key: commit (its key share and polynomial,
// only their hash published), reveal (once every hash is in), shares (f_K(L) sealed to each
// other trustee L), check-shares (L opens its shares and complains of the ones that fail) and
// answer (K publishes the share of each complaint against it). The election then opens with
// the qualified trustees' joint key; any t of them decrypt, and the tally combines the first t
// partial decryptions whose proofs hold. The rules of election_steps.h hold: whole files, the
// last file of a step marks it done, a step out of order refused (ECTALLY_E_STEP) before
// anything changes, secrets outside the folder.

#include <cstddef>
#include <cstdint>
#include <string>

#include "steps/step_record.h"

namespace ectally::steps::threshold {

void new_election(const Context& context, const std::string& folder, std::int32_t options,
                  std::int32_t trustees, std::int32_t threshold, const std::string& label);
void commit(const Context& context, const std::string& folder, std::int32_t trustee,
            const std::string& secret_file);
void reveal(const Context& context, const std::string& folder, std::int32_t trustee,
            const std::string& secret_file);
// Each returns what was done, for a person.
std::string shares(const Context& context, const std::string& folder, std::int32_t trustee,
                   const std::string& secret_file);
// Refused while a dealer has not sent the trustee its share, unless `complain_missing` says the
// share round is over: a complaint of a missing share makes its dealer publish it.
std::string check_shares(const Context& context, const std::string& folder, std::int32_t trustee,
                         const std::string& secret_file, bool complain_missing);
std::string answer(const Context& context, const std::string& folder, std::int32_t trustee,
                   const std::string& secret_file);

// Whether the record is of a threshold election (it has `threshold`).
bool is_threshold(const Record& record);
// The steps election_steps.h runs for a threshold record, under its lock. Open is refused
// while a trustee's round of the dealing is not done, naming each trustee due and what it
// runs, unless `close_dealing` says the round is over: the trustees who have not finished
// are then left out (the `left-out` file), so that every qualified trustee can decrypt.
std::string open(const Record& record, const ElectionNames& election, bool close_dealing);
void decrypt(const Record& record, const ElectionNames& election, std::int32_t trustee,
             const std::string& secret_file);
std::string tally(const Record& record, const ElectionNames& election);
// The lines of `status` after its first, for a threshold record.
std::string status(const Record& record, const ElectionNames& election);

// n and t of a threshold record, each line read strictly.
struct Sizes {
  std::size_t trustees = 0;
  std::size_t threshold = 0;
};
Sizes sizes_of(const Record& record);

}  // namespace ectally::steps::threshold
