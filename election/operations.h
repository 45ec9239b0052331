#pragma once
// The seven election operations as C++ functions over token streams. They are what the exported
// C functions and the command line call; a library error surfaces here as a LibraryError.
// Each call sets up and tears down its own curve context; those that draw nothing seed its
// generator at once unless told to leave it to a first draw.

#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "group/byte_source.h"
#include "group/curve.h"
#include "group/token_stream.h"

namespace ectally {

// Two random points g and h: "x(g) parity(g) x(h) parity(h)". The seed input is mixed into the
// generator's seed; it does not make the result predictable.
Text param(std::int32_t seed_input);

// A trustee's key share: the public line "A1 A2 A3" (three point token pairs), a line feed and
// the secret line x1, with A1 = x1*g, A2 = x2*g, A3 = x2*h.
Text keygen(TokenStream& params);

// The joint key "S1 S2 S3": the sums of the A1, of the A2, and of the A3 plus g, over every
// trustee's public line. S1 is the joint public point Y.
Text combpk(TokenStream& params, TokenStream& public_lines, Seeding seeding = Seeding::at_once);

// A ballot: for each option i in 1..n the pair (r*g, r*Y), plus g in C2 of the chosen option.
Text enc(TokenStream& params, TokenStream& joint_key, std::int32_t choice,
         std::int32_t option_count);

// The aggregate: option by option, the sums of the C1 and of the C2 of all ballots given.
Text addec(TokenStream& ballots, std::int32_t option_count);

// The same aggregate of the ballots read from `ballots`, summed on `threads` worker threads (0:
// as many as the processors this process may run on) in runs of about `run_bytes` of text.
// Byte for byte what the reader of the whole text gives, library errors included; a text of
// less than two runs is read on the calling thread alone, and memory stays bounded in the
// number of ballots.
// More than kMostAddecThreads threads are taken as that many, as on the command line.
constexpr std::size_t kBallotRunBytes = 128 * 1024;
constexpr unsigned kMostAddecThreads = 1024;
Text addec(ByteSource& ballots, std::int32_t option_count, unsigned threads,
           std::size_t run_bytes = kBallotRunBytes);

// A trustee's partial decryption: -(x*C1) for every pair of the aggregate, each point token
// pair followed by one space.
Text dec(std::string_view secret, TokenStream& aggregate, Seeding seeding = Seeding::at_once);

// The search bound of the plain tally: counts from 0 to 99999 are found, 100000 stands for
// "none found".
constexpr std::uint64_t kSearchBound = 100000;

// The counts: for each option, the smallest m below the search bound with m*g equal to C2 plus
// every trustee's partial point, or the bound itself when there is none. A bound up to 2^40
// takes a table of 16 bytes per square root of it.
Text tally(TokenStream& params, TokenStream& aggregate, TokenStream& partials,
           std::int32_t option_count, std::uint64_t search_bound = kSearchBound,
           Seeding seeding = Seeding::at_once);

}  // namespace ectally
