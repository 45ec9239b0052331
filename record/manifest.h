#pragma once
// The election manifest: what an election asks and who counts it, as one canonical text. Its
// bytes are its meaning (one form for each manifest), so the base hash of every proof binds
// the election's label, its contests, options and rules, and its trustee count and threshold.
//
//   ectally-manifest-1
//   label Spring election 2027
//   trustees 3
//   threshold 2
//   credentials 64 lower-case hex digits    (absent: an open election)
//   contest Mayor
//   select 1 1                              (at least MIN, at most MAX votes)
//   cumulative 3                            (at most R votes for one option; absent: R = 1)
//   option Alice
//   option Bob
//   end
//
// The README's "Version 3: the election manifest" gives every rule a reader of it needs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/layout.h"

namespace ectally::record {

inline constexpr std::string_view kManifestFirstLine = "ectally-manifest-1";

// The manifest's limits, those of the record where it has them: its options (all contests
// together, as one ballot line carries them) and its trustees.
inline constexpr std::uint32_t kManifestMostContests = 1000;
inline constexpr std::uint32_t kManifestMostOptions = static_cast<std::uint32_t>(kMostOptions);
inline constexpr std::uint32_t kManifestMostTrustees = static_cast<std::uint32_t>(kMostTrustees);
inline constexpr std::uint32_t kManifestMostVotesPerOption = 1000;
inline constexpr std::size_t kManifestMostNameBytes = 1000;
inline constexpr std::size_t kManifestMostBytes = 16 * 1024 * 1024;

struct ManifestContest {
  std::string name;                  // UTF-8, as meant: a line feed is a line feed
  std::uint32_t least = 0;           // MIN: the fewest votes a ballot gives in this contest
  std::uint32_t most = 1;            // MAX: the most
  std::uint32_t per_option = 1;      // R: the most votes one option may get from one ballot
  std::vector<std::string> options;  // their names, in order

  bool operator==(const ManifestContest& other) const;
  bool operator!=(const ManifestContest& other) const { return !(*this == other); }
};

struct Manifest {
  std::string label;
  std::uint32_t trustees = 1;
  std::uint32_t threshold = 1;
  // The SHA-256 of the voters' credential list in 64 lower-case hex digits; none in an open
  // election.
  std::optional<std::string> credentials;
  std::vector<ManifestContest> contests;

  std::size_t option_count() const;
  bool operator==(const Manifest& other) const;
  bool operator!=(const Manifest& other) const { return !(*this == other); }
};

// The manifest of a canonical text; any other text is a Refusal (ECTALLY_E_INVALID) of one
// line, "manifest line N: ...", naming the line and the token or byte that is wrong.
Manifest parse_manifest(std::string_view text);

// The canonical text of `manifest`. Only a valid manifest has one: parse_manifest takes back
// exactly what this writes for it, and refuses what this writes for any other value (a name
// that is no UTF-8, a limit out of range), so canonical_manifest is the way to check a value.
std::string write_manifest(const Manifest& manifest);

// write_manifest, after parse_manifest has taken its text: the Refusal names its line.
std::string canonical_manifest(const Manifest& manifest);

// A name as the manifest writes it: a line feed as \n, a backslash as \\, another control
// byte (below 0x20, and 0x7f) as \x and two lower-case hex digits; every other byte as it is.
std::string escaped_name(std::string_view name);

// One line for a person of what the manifest holds: "2 contests, 7 options; any 2 of 3
// trustees decrypt; open to every voter".
std::string manifest_summary(const Manifest& manifest);

}  // namespace ectally::record
