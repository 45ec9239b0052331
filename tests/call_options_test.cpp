// The calls with options: their defaults, each option, a size the library does not know and a
// NULL options pointer, and every released call they stand behind giving the same status,
// message and texts as the call with the options it means.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ectally.h"
#include "ectally_proof.h"
#include "ectally_safe.h"
#include "tests/election_fixture.h"
#include "tests/proof_election.h"
#include "tests/test_support.h"

namespace ectally {
namespace {

using testing::take;

// What a call answered: its status, its message and the texts it handed back, "-" for none.
struct Answer {
  // Starts as a failure, so an answer that no call has filled in cannot pass for ECTALLY_OK.
  ectally_status status = ECTALLY_E_INTERNAL;
  std::string message;
  std::vector<std::string> texts;
};

// Turns a missing text into "-", so presence and absence compare as ordinary strings. Only a
// non-null pointer goes on to take().
std::string taken(char* text) { return text == nullptr ? "-" : take(text); }

Answer one(const std::function<ectally_status(char**, ectally_error*)>& call) {
  Answer answer;
  // The start value is deliberately not null. A call that fails without clearing its result would
  // otherwise look the same as one that sets it to null; here it would leave address 1 for take()
  // to trip over.
  char* result = reinterpret_cast<char*>(1);  // overwritten whatever happens
  // Nothing is set in the error beforehand, so the message read below depends on the call filling
  // it in on success as well as on failure.
  ectally_error error;
  answer.status = call(&result, &error);
  answer.message = error.message;
  answer.texts = {taken(result)};
  return answer;
}

// As one(), for calls with two results. The order is kept: texts[0] is the share, ballot or
// partial decryption and texts[1] its proof, and later code picks them by these indexes.
Answer two(const std::function<ectally_status(char**, char**, ectally_error*)>& call) {
  Answer answer;
  char* first = reinterpret_cast<char*>(1);
  char* second = reinterpret_cast<char*>(1);
  ectally_error error;
  answer.status = call(&first, &second, &error);
  answer.message = error.message;
  answer.texts = {taken(first), taken(second)};
  return answer;
}

// For the verifiers, which hand back no text. The texts stay empty on both sides of a row, so only
// status and message are compared.
Answer none(const std::function<ectally_status(ectally_error*)>& call) {
  Answer answer;
  ectally_error error;
  answer.status = call(&error);
  answer.message = error.message;
  return answer;
}

// A row: the call with options, and either the released call it must equal or, for what only
// the options can say, the status and message it must give. Provers draw fresh randomness: of
// a proved result only the status, the message and which texts came back are compared.
struct Row {
  const char* what;
  std::function<Answer()> with_options;
  // Giving nullptr here leaves the function empty, and that is what switches expect_rows from
  // comparing two calls to checking the status and message below.
  std::function<Answer()> released;
  ectally_status status = ECTALLY_OK;
  // Only the pointer is kept. A message built at run time must therefore live in a string that
  // outlasts expect_rows, as size_message does.
  const char* message = "";
  // Last in the struct, so a row that sets it must spell out status and message first. With a
  // released call present those two are placeholders that nothing reads.
  bool drawn = false;
};

void expect_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The call with options runs first and the released one after it. Rows that share a reader
    // have to rewind it in both, since the first call leaves it wherever it stopped.
    const Answer got = row.with_options();
    // With no released call to match, the row states the outcome itself. Such a call must also
    // have handed back nothing, so each text has to be "-".
    if (!row.released) {
      EXPECT_EQ(got.status, row.status) << got.message;
      EXPECT_EQ(got.message, row.message);
      for (const std::string& text : got.texts) EXPECT_EQ(text, "-");
      continue;
    }
    const Answer want = row.released();
    EXPECT_EQ(got.status, want.status) << got.message;
    EXPECT_EQ(got.message, want.message);
    // Ends the whole table on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(got.texts.size(), want.texts.size());
    for (std::size_t i = 0; i < got.texts.size(); ++i) {
      // Fresh randomness makes two good proofs differ, so for drawn rows only presence has to
      // agree: "-" against "-", or a text against a text. Without the flag the texts must match
      // exactly.
      if (row.drawn)
        EXPECT_EQ(got.texts[i] == "-", want.texts[i] == "-") << "text " << i;
      else
        EXPECT_EQ(got.texts[i], want.texts[i]) << "text " << i;
    }
  }
}

// Hands its text out in pieces of a few bytes.
struct Pieces {
  std::string text;
  // Offset of the next byte to hand out. It never passes text.size(), so the subtraction in read()
  // cannot wrap round.
  std::size_t at = 0;
  static ptrdiff_t read(void* context, char* buffer, size_t size) {
    auto* self = static_cast<Pieces*>(context);
    // Takes the smallest of the buffer's room, five bytes and what is left. A text of 12 bytes
    // read into a large buffer comes as 5, 5, 2 and then 0, which marks the end; tokens get split
    // across reads on the way.
    const std::size_t n = std::min({size, std::size_t{5}, self->text.size() - self->at});
    std::memcpy(buffer, self->text.data() + self->at, n);
    self->at += n;
    return static_cast<ptrdiff_t>(n);
  }
};

TEST(CallOptions, AddecTakesThreadsAndAReaderAndRefusesWhatItDoesNotKnow) {
  const testing::Election election(2);
  // Five ballots, each choosing option 1 or 2 out of two. The rows need the same count of 2,
  // except the one that asks for 0 options.
  const std::string ballots = election.ballots({1, 2, 2, 1, 2}, 2);
  Pieces pieces{ballots};
  // The reader holds the address of pieces, not a copy, so every row that streams shares one
  // position in the text.
  const ectally_reader reader{&Pieces::read, &pieces};
  // Each row reads its pieces from the start.
  const auto fresh = [&] {
    // After a complete read the offset stands at the end, and the next call would see an empty
    // stream. Setting it back to 0 gives that call the full text again.
    pieces.at = 0;
    return &reader;
  };
  const char* b = ballots.c_str();
  // Passes text and options through untouched, so a row can pair them in ways the library must
  // refuse, such as a text beside a reader.
  const auto with = [&](const char* text, int32_t n, const ectally_addec_options* options) {
    return one(
        [=](char** r, ectally_error* e) { return ectally_addec_with(text, n, options, r, e); });
  };
  ectally_addec_options defaults = ECTALLY_ADDEC_OPTIONS_INIT;
  ectally_addec_options one_thread = ECTALLY_ADDEC_OPTIONS_INIT;
  one_thread.threads = 1;
  ectally_addec_options three_threads = ECTALLY_ADDEC_OPTIONS_INIT;
  three_threads.threads = 3;
  ectally_addec_options streamed = ECTALLY_ADDEC_OPTIONS_INIT;
  streamed.ballots_reader = &reader;
  // Copies the reader pointer along with the size, so this differs from streamed only in its
  // thread count.
  ectally_addec_options streamed_on_two = streamed;
  streamed_on_two.threads = 2;
  ectally_addec_options too_small = ECTALLY_ADDEC_OPTIONS_INIT;
  // One byte less than the struct this test was compiled with, the nearest size that is too small.
  too_small.size = sizeof too_small - 1;
  ectally_addec_options too_large = ECTALLY_ADDEC_OPTIONS_INIT;
  // Stands for a caller built with a longer struct. It must be refused rather than have its
  // additional bytes ignored.
  too_large.size = sizeof too_large + 8;
  // The number is worked out from sizeof, as the struct's layout decides it. For a struct of 24
  // bytes, say, the message would name 23.
  const std::string size_message = "addec: options: a size of " +
                                   std::to_string(sizeof too_small - 1) +
                                   " bytes, which this library does not know";
  const std::string large_message = "addec: options: a size of " +
                                    std::to_string(sizeof too_large + 8) +
                                    " bytes, which this library does not know";
  expect_rows({
      {"NULL options", [&] { return with(b, 2, nullptr); },
       [&] { return one([&](char** r, ectally_error* e) { return ectally_addec(b, 2, r, e); }); }},
      {"the initialiser's defaults", [&] { return with(b, 2, &defaults); },
       [&] { return one([&](char** r, ectally_error* e) { return ectally_addec(b, 2, r, e); }); }},
      {"one thread", [&] { return with(b, 2, &one_thread); },
       [&] {
         // Setting threads to 1 must equal the released call given 1, and the next row does the
         // same with 3. The two rows above leave the thread count to the library on both sides.
         return one(
             [&](char** r, ectally_error* e) { return ectally_addec_threads(b, 2, 1, r, e); });
       }},
      {"three threads", [&] { return with(b, 2, &three_threads); },
       [&] {
         return one(
             [&](char** r, ectally_error* e) { return ectally_addec_threads(b, 2, 3, r, e); });
       }},
      {"a reader",
       [&] {
         // Called only to rewind: the options already hold the reader's address, so the returned
         // pointer is not needed. The text is null because a text beside a reader is refused.
         fresh();
         return with(nullptr, 2, &streamed);
       },
       [&] {
         // Here fresh() both rewinds the pieces and supplies the reader argument.
         return one(
             [&](char** r, ectally_error* e) { return ectally_addec_stream(fresh(), 2, r, e); });
       }},
      {"a reader on two threads",
       [&] {
         fresh();
         return with(nullptr, 2, &streamed_on_two);
       },
       [&] {
         return one([&](char** r, ectally_error* e) {
           return ectally_addec_stream_threads(fresh(), 2, 2, r, e);
         });
       }},
      {"no ballots text", [&] { return with(nullptr, 2, nullptr); },
       [&] {
         return one([&](char** r, ectally_error* e) { return ectally_addec(nullptr, 2, r, e); });
       }},
      {"no reader", [&] { return with(nullptr, 2, &one_thread); },
       [&] {
         // With neither text nor reader, the call with options has one answer to give, and it must
         // match the released stream call given a null reader, just as the earlier row matches the
         // text call given a null text.
         return one(
             [&](char** r, ectally_error* e) { return ectally_addec_stream(nullptr, 2, r, e); });
       }},
      {"no option", [&] { return with(b, 0, &three_threads); },
       [&] {
         // A count of 0 is passed together with a thread option, so the answer about the count has
         // to be the same on the threaded path.
         return one(
             [&](char** r, ectally_error* e) { return ectally_addec_threads(b, 0, 3, r, e); });
       }},
      {"a ballot cut short", [&] { return with("AAAA 0", 2, &defaults); },
       [&] {
         return one([&](char** r, ectally_error* e) { return ectally_addec("AAAA 0", 2, r, e); });
       }},
      {"a size one byte short", [&] { return with(b, 2, &too_small); }, nullptr, ECTALLY_E_ARGUMENT,
       size_message.c_str()},
      {"a size of a later library", [&] { return with(b, 2, &too_large); }, nullptr,
       ECTALLY_E_ARGUMENT, large_message.c_str()},
      {"a text beside a reader", [&] { return with(b, 2, &streamed); }, nullptr, ECTALLY_E_ARGUMENT,
       "addec: ballots is not NULL, yet the options give a reader of them"},
  });
  // And the sum itself is the plain addec's.
  EXPECT_EQ(with(b, 2, &three_threads).texts[0], take(addec(b, 2)));
}

// Each row decrypts the same aggregate and varies only the bound, the source of the partials or
// the option count. A difference between two calls therefore comes from how the options were
// carried over.
TEST(CallOptions, TallyTakesASearchBoundAndAReaderAndRefusesWhatItDoesNotKnow) {
  const testing::Election election(2);
  // One ballot for option 1 and two for option 2, so the counts to be found are 1 and 2.
  const std::string aggregate = take(addec(election.ballots({1, 2, 2}, 2).c_str(), 2));
  const std::string partials = election.partials(aggregate, election.everyone());
  Pieces pieces{partials};
  const ectally_reader reader{&Pieces::read, &pieces};
  const auto fresh = [&] {
    pieces.at = 0;
    return &reader;
  };
  // These pointers borrow their text, so the strings behind them have to stay alive and unchanged
  // until the last row has run.
  const char* p = election.params().c_str();
  const char* a = aggregate.c_str();
  const char* d = partials.c_str();
  const auto with = [&](const char* texts, int32_t n, const ectally_tally_options* options) {
    return one([=](char** r, ectally_error* e) {
      return ectally_tally_with(p, a, texts, n, options, r, e);
    });
  };
  // Holds the text and the two options fixed, so the rows that use it compare nothing but the
  // effect of the bound.
  const auto bounded = [&](uint64_t bound) {
    return one(
        [=](char** r, ectally_error* e) { return ectally_tally_bounded(p, a, d, 2, bound, r, e); });
  };
  ectally_tally_options defaults = ECTALLY_TALLY_OPTIONS_INIT;
  ectally_tally_options large = ECTALLY_TALLY_OPTIONS_INIT;
  // UINT64_C makes the shift a 64-bit one; the bound is 1048576.
  large.search_bound = UINT64_C(1) << 20;
  ectally_tally_options widest = ECTALLY_TALLY_OPTIONS_INIT;
  widest.search_bound = ECTALLY_MAX_SEARCH_BOUND;
  ectally_tally_options beyond = ECTALLY_TALLY_OPTIONS_INIT;
  // The first value past the limit. Together with widest it pins both sides of the edge: the
  // maximum itself, and one more.
  beyond.search_bound = ECTALLY_MAX_SEARCH_BOUND + 1;
  ectally_tally_options below_the_counts = ECTALLY_TALLY_OPTIONS_INIT;
  // The row compares the two calls with each other only, so it holds them to the same answer
  // without saying here what that answer is.
  below_the_counts.search_bound = 2;
  ectally_tally_options streamed = ECTALLY_TALLY_OPTIONS_INIT;
  streamed.partials_reader = &reader;
  ectally_tally_options streamed_large = streamed;
  streamed_large.search_bound = UINT64_C(1) << 20;
  ectally_tally_options wrong_size = ECTALLY_TALLY_OPTIONS_INIT;
  // What a struct filled with zeros, rather than set by the initialiser, would carry. The size is
  // what tells the library which fields it may read.
  wrong_size.size = 0;
  expect_rows({
      {"NULL options", [&] { return with(d, 2, nullptr); },
       [&] {
         // A null options pointer must mean the released call without a bound, while the next row
         // ties the initialiser's values to a bound of 100000.
         return one([&](char** r, ectally_error* e) { return ectally_tally(p, a, d, 2, r, e); });
       }},
      {"the initialiser's defaults", [&] { return with(d, 2, &defaults); },
       [&] { return bounded(100000); }},
      {"a bound of 2^20", [&] { return with(d, 2, &large); },
       [&] { return bounded(UINT64_C(1) << 20); }},
      {"the largest bound", [&] { return with(d, 2, &widest); },
       [&] { return bounded(ECTALLY_MAX_SEARCH_BOUND); }},
      {"a bound beyond the largest", [&] { return with(d, 2, &beyond); },
       [&] { return bounded(ECTALLY_MAX_SEARCH_BOUND + 1); }},
      {"a bound below the counts", [&] { return with(d, 2, &below_the_counts); },
       [&] { return bounded(2); }},
      {"a reader",
       [&] {
         // Rewinds the pieces. The partials argument stays null, since the reader in the options
         // takes its place.
         fresh();
         return with(nullptr, 2, &streamed);
       },
       [&] {
         return one([&](char** r, ectally_error* e) {
           return ectally_tally_stream(p, a, fresh(), 2, r, e);
         });
       }},
      {"a reader and a bound",
       [&] {
         fresh();
         return with(nullptr, 2, &streamed_large);
       },
       [&] {
         return one([&](char** r, ectally_error* e) {
           // The bound is written out again to match streamed_large; the two must change together
           // or the row compares different searches.
           return ectally_tally_bounded_stream(p, a, fresh(), 2, UINT64_C(1) << 20, r, e);
         });
       }},
      {"no partials text", [&] { return with(nullptr, 2, &large); },
       [&] {
         return one([&](char** r, ectally_error* e) {
           return ectally_tally_bounded(p, a, nullptr, 2, UINT64_C(1) << 20, r, e);
         });
       }},
      {"no reader", [&] { return with(nullptr, 2, nullptr); },
       [&] {
         return one([&](char** r, ectally_error* e) {
           return ectally_tally_stream(p, a, nullptr, 2, r, e);
         });
       }},
      {"an aggregate of another option count", [&] { return with(d, 3, &defaults); },
       [&] {
         // The aggregate was made for two options and both calls are told three, so what they must
         // share is the answer to that mismatch.
         return one([&](char** r, ectally_error* e) { return ectally_tally(p, a, d, 3, r, e); });
       }},
      {"a size of 0", [&] { return with(d, 2, &wrong_size); }, nullptr, ECTALLY_E_ARGUMENT,
       "tally: options: a size of 0 bytes, which this library does not know"},
      {"a text beside a reader", [&] { return with(d, 2, &streamed); }, nullptr, ECTALLY_E_ARGUMENT,
       "tally: partials is not NULL, yet the options give a reader of them"},
  });
  // The rows show only that pairs of calls agree, which they could do on a wrong result. This
  // fixes the count itself: ballots 1, 2, 2 give one vote and two votes.
  EXPECT_EQ(with(d, 2, &large).texts[0], "1 2");
}

// Builds the two elections once for the whole suite. The tests share them and only read them
// through const references, so no test depends on another having run first.
class ProofOptions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char* id = nullptr;
    // A failure leaves set-up at once with the three pointers still null.
    ASSERT_EQ(ectally_election_id(&id, nullptr), ECTALLY_OK);
    id_ = new std::string(take(id));
    first_ = new testing::ProvedElection(2);
    // Built with the election id, so that its proofs are of version 2. The id therefore has to be
    // stored before this line.
    second_ = new testing::ProvedElection(2, *id_);
  }
  static void TearDownTestSuite() {
    // Deleting a null pointer does nothing, so this also holds when set-up stopped early. The id
    // goes last, after the election that was built with it.
    delete first_;
    delete second_;
    delete id_;
  }
  static std::string* id_;
  static testing::ProvedElection* first_;   // version 1
  static testing::ProvedElection* second_;  // version 2, of the election *id_
};
std::string* ProofOptions::id_ = nullptr;
testing::ProvedElection* ProofOptions::first_ = nullptr;
testing::ProvedElection* ProofOptions::second_ = nullptr;

// Starts from the initialiser so that the size is right, then sets the version 2 fields. Only the
// id's pointer is stored: the caller's string must outlive the options. A trustee of 0 is what
// calls without a trustee index expect.
ectally_proof_options version_2(const char* id, int32_t trustee) {
  ectally_proof_options options = ECTALLY_PROOF_OPTIONS_INIT;
  options.version = 2;
  options.election_id = id;
  options.trustee = trustee;
  return options;
}

using Two = std::function<ectally_status(char**, char**, ectally_error*)>;
using One = std::function<ectally_status(char**, ectally_error*)>;
using None = std::function<ectally_status(ectally_error*)>;
// Wraps a call without making it. The closure owns its copy, so a row can be built now and run
// later by expect_rows; once() and only() do the same for calls with one result and with none.
std::function<Answer()> twice(Two call) {
  return [call] { return two(call); };
}
std::function<Answer()> once(One call) {
  return [call] { return one(call); };
}
std::function<Answer()> only(None call) {
  return [call] { return none(call); };
}

TEST_F(ProofOptions, EachCallGivesWhatTheReleasedCallOfItsVersionGives) {
  const testing::ProvedElection& v1 = *first_;
  const testing::ProvedElection& v2 = *second_;
  const char* id = id_->c_str();
  // Both are 64 letters long and differ only in case. The first serves as the id of some other
  // election, the second tests how an id in capitals is answered.
  const std::string other_id(64, 'a');
  const std::string capitals_id(64, 'A');
  const char* other = other_id.c_str();
  const char* capitals = capitals_id.c_str();
  const char* p1 = v1.params().c_str();
  const char* p2 = v2.params().c_str();
  const char* j1 = v1.joint_key().c_str();
  const char* j2 = v2.joint_key().c_str();
  // Option 2 of 3, the same choice and count that the enc rows use.
  const testing::ProvedBallot b1 = v1.ballot(2, 3);
  const testing::ProvedBallot b2 = v2.ballot(2, 3);
  // The sum of a single ballot, which is enough for the decryption rows since they check proofs
  // and not counts.
  const std::string sum1 = take(addec(b1.ballot.c_str(), 3));
  const std::string sum2 = take(addec(b2.ballot.c_str(), 3));
  // The index counts from 0 and trustees from 1, so index 0 is trustee 1 and index 1 below is
  // trustee 2. Version 2 proofs carry the trustee's number, so d2 and k2 must go with as_2.
  const testing::ProvedPartial d1 = v1.partial(0, sum1, 3);
  const testing::ProvedPartial d2 = v2.partial(1, sum2, 3);  // trustee 2's
  // Kept in named strings because the row closures hold references to them and take c_str() only
  // when they run.
  const std::string lines1 = v1.public_lines(), proofs1 = v1.key_proofs();
  const std::string lines2 = v2.public_lines(), proofs2 = v2.key_proofs();
  const testing::ProvedShare& k1 = v1.shares()[0];
  const testing::ProvedShare& k2 = v2.shares()[1];  // trustee 2

  const ectally_proof_options initialised = ECTALLY_PROOF_OPTIONS_INIT;
  ectally_proof_options version_0 = ECTALLY_PROOF_OPTIONS_INIT;
  // The row that uses this expects version 0 to act as version 1, like a struct whose version was
  // left at zero.
  version_0.version = 0;
  ectally_proof_options version_3 = ECTALLY_PROOF_OPTIONS_INIT;
  version_3.version = 3;
  ectally_proof_options first_with_id = ECTALLY_PROOF_OPTIONS_INIT;
  // The version is left as the initialiser set it. An id given with it must be refused rather than
  // ignored, or a caller could believe the proof tied to that election.
  first_with_id.election_id = id;
  ectally_proof_options first_with_trustee = ECTALLY_PROOF_OPTIONS_INIT;
  first_with_trustee.trustee = 1;
  ectally_proof_options no_size = ECTALLY_PROOF_OPTIONS_INIT;
  no_size.size = 0;
  // Here the name means a null options pointer; the struct set by the initialiser is initialised
  // above.
  const ectally_proof_options* const defaults = nullptr;
  const ectally_proof_options as_2 = version_2(id, 2);
  // The right election but the wrong trustee, for checking proofs that trustee 2 made.
  const ectally_proof_options as_1 = version_2(id, 1);
  const ectally_proof_options as_0 = version_2(id, 0);
  const ectally_proof_options other_as_2 = version_2(other, 2);
  const ectally_proof_options other_as_0 = version_2(other, 0);
  const ectally_proof_options no_id = version_2(nullptr, 2);
  const ectally_proof_options capitals_as_2 = version_2(capitals, 2);
  const std::string no_size_keygen =
      "keygen: options: a size of 0 bytes, which this library does not know";

  // This helper and those after it return a row's call, ready to run. Their inner closures copy
  // the pointer parameters, which are gone once the helper returns.
  const auto keygen = [&](const char* params, const ectally_proof_options* o) {
    return twice([=](char** s, char** q, ectally_error* e) {
      return ectally_keygen_proved_with(params, o, s, q, e);
    });
  };
  const auto verify_key = [&](const char* params, const testing::ProvedShare& share,
                              const ectally_proof_options* o) {
    // The share is held by reference, so it has to be an object that lives until the rows have
    // run, as k1 and k2 do.
    return only([=, &share](ectally_error* e) {
      return ectally_verify_key_with(params, share.public_line.c_str(), share.key_proof.c_str(), o,
                                     e);
    });
  };
  const auto combpk = [&](const char* params, const std::string& lines, const std::string& proofs,
                          const ectally_proof_options* o) {
    return once([=, &lines, &proofs](char** r, ectally_error* e) {
      return ectally_combpk_checked_with(params, lines.c_str(), proofs.c_str(), o, r, e);
    });
  };
  const auto enc = [&](const char* params, const char* key, int32_t n,
                       const ectally_proof_options* o) {
    // The choice is fixed at 2, so the released calls in the enc rows must pass 2 as well.
    return twice([=](char** b, char** q, ectally_error* e) {
      return ectally_enc_proved_with(params, key, 2, n, o, b, q, e);
    });
  };
  const auto verify_ballot = [&](const char* params, const char* key,
                                 const testing::ProvedBallot& ballot,
                                 const ectally_proof_options* o) {
    return only([=, &ballot](ectally_error* e) {
      return ectally_verify_ballot_with(params, key, ballot.ballot.c_str(), ballot.proof.c_str(), 3,
                                        o, e);
    });
  };
  const auto dec = [&](const char* params, const char* key, const testing::ProvedShare& share,
                       const std::string& sum, const ectally_proof_options* o) {
    return twice([=, &share, &sum](char** d, char** q, ectally_error* e) {
      return ectally_dec_proved_with(params, key, share.secret_line.c_str(), sum.c_str(), 3, o, d,
                                     q, e);
    });
  };
  const auto verify_partial = [&](const char* params, const char* key,
                                  const testing::ProvedShare& share, const std::string& sum,
                                  const testing::ProvedPartial& partial,
                                  const ectally_proof_options* o) {
    return only([=, &share, &sum, &partial](ectally_error* e) {
      return ectally_verify_partial_with(params, key, share.public_line.c_str(), sum.c_str(),
                                         partial.partial.c_str(), partial.proof.c_str(), 3, o, e);
    });
  };

  // Building the table calls no prover or verifier; it only stores closures. Field order matters
  // in each row: name, call with options, released call, status, message, drawn.
  std::vector<Row> rows = {
      // keygen
      {"keygen, NULL options", keygen(p1, defaults),
       twice([&](char** s, char** q, ectally_error* e) {
         return ectally_keygen_proved(p1, s, q, e);
       }),
       ECTALLY_OK, "", true},
      {"keygen, the initialiser's", keygen(p1, &initialised),
       twice([&](char** s, char** q, ectally_error* e) {
         return ectally_keygen_proved(p1, s, q, e);
       }),
       ECTALLY_OK, "", true},
      {"keygen, version 0", keygen(p1, &version_0),
       twice([&](char** s, char** q, ectally_error* e) {
         return ectally_keygen_proved(p1, s, q, e);
       }),
       ECTALLY_OK, "", true},
      {"keygen, version 2", keygen(p2, &as_2), twice([&](char** s, char** q, ectally_error* e) {
         return ectally_keygen_proved_v2(p2, id, 2, s, q, e);
       }),
       ECTALLY_OK, "", true},
      {"keygen, version 2 without an id", keygen(p2, &no_id),
       twice([&](char** s, char** q, ectally_error* e) {
         // This prover row is not marked drawn, so its texts are compared exactly. Two successful
         // runs would differ in their randomness, so the row can hold only if neither call hands
         // back a share or proof.
         return ectally_keygen_proved_v2(p2, nullptr, 2, s, q, e);
       })},
      {"keygen, version 2 with an id of capitals", keygen(p2, &capitals_as_2),
       twice([&](char** s, char** q, ectally_error* e) {
         return ectally_keygen_proved_v2(p2, capitals, 2, s, q, e);
       })},
      {"keygen, version 2 as trustee 0", keygen(p2, &as_0),
       twice([&](char** s, char** q, ectally_error* e) {
         // Trustee 0 reaches the library as given, and keygen must treat it as the released
         // version 2 call does. Calls that take no trustee index use the same 0 to mean none.
         return ectally_keygen_proved_v2(p2, id, 0, s, q, e);
       })},
      {"keygen, version 2 of parameters of one token", keygen("AAAA", &as_2),
       twice([&](char** s, char** q, ectally_error* e) {
         return ectally_keygen_proved_v2("AAAA", id, 2, s, q, e);
       })},
      {"keygen, version 3", keygen(p1, &version_3), nullptr, ECTALLY_E_ARGUMENT,
       "keygen: options: version 3, which this library does not know"},
      {"keygen, version 1 with an id", keygen(p1, &first_with_id), nullptr, ECTALLY_E_ARGUMENT,
       "keygen: options: version 1 takes no election id"},
      {"keygen, version 1 with a trustee", keygen(p1, &first_with_trustee), nullptr,
       ECTALLY_E_ARGUMENT, "keygen: options: version 1 takes no trustee index"},
      {"keygen, a size of 0", keygen(p1, &no_size), nullptr, ECTALLY_E_ARGUMENT,
       no_size_keygen.c_str()},
      // verify_key
      {"verify_key, NULL options", verify_key(p1, k1, defaults), only([&](ectally_error* e) {
         return ectally_verify_key(p1, k1.public_line.c_str(), k1.key_proof.c_str(), e);
       })},
      {"verify_key, version 2", verify_key(p2, k2, &as_2), only([&](ectally_error* e) {
         return ectally_verify_key_v2(p2, id, 2, k2.public_line.c_str(), k2.key_proof.c_str(), e);
       })},
      {"verify_key, version 2 as another trustee", verify_key(p2, k2, &as_1),
       only([&](ectally_error* e) {
         // The proof was made as trustee 2 and is checked as trustee 1. The row asks only for
         // equal answers; the next test fixes that kind of answer as ECTALLY_E_PROOF.
         return ectally_verify_key_v2(p2, id, 1, k2.public_line.c_str(), k2.key_proof.c_str(), e);
       })},
      {"verify_key, version 2 of another election", verify_key(p2, k2, &other_as_2),
       only([&](ectally_error* e) {
         return ectally_verify_key_v2(p2, other, 2, k2.public_line.c_str(), k2.key_proof.c_str(),
                                      e);
       })},
      {"verify_key, version 1 of a version-2 proof", verify_key(p2, k2, defaults),
       only([&](ectally_error* e) {
         // A version 2 proof is given to version 1 on both sides, so a call with options that
         // quietly chose the version from the proof would differ here.
         return ectally_verify_key(p2, k2.public_line.c_str(), k2.key_proof.c_str(), e);
       })},
      {"verify_key, version 3", verify_key(p1, k1, &version_3), nullptr, ECTALLY_E_ARGUMENT,
       "verify_key: options: version 3, which this library does not know"},
      // combpk
      {"combpk, NULL options", combpk(p1, lines1, proofs1, defaults),
       once([&](char** r, ectally_error* e) {
         return ectally_combpk_checked(p1, lines1.c_str(), proofs1.c_str(), r, e);
       })},
      {"combpk, version 2", combpk(p2, lines2, proofs2, &as_0),
       once([&](char** r, ectally_error* e) {
         // The key lines of all trustees go in together, so no single index applies and the
         // options carry 0. Combining draws nothing, and the joint key must match exactly.
         return ectally_combpk_checked_v2(p2, id, lines2.c_str(), proofs2.c_str(), r, e);
       })},
      {"combpk, version 2 of another election", combpk(p2, lines2, proofs2, &other_as_0),
       once([&](char** r, ectally_error* e) {
         return ectally_combpk_checked_v2(p2, other, lines2.c_str(), proofs2.c_str(), r, e);
       })},
      {"combpk, version 2 with a trustee", combpk(p2, lines2, proofs2, &as_2), nullptr,
       ECTALLY_E_ARGUMENT, "combpk: options: this call takes no trustee index"},
      // enc
      {"enc, NULL options", enc(p1, j1, 3, defaults),
       twice([&](char** b, char** q, ectally_error* e) {
         return ectally_enc_proved(p1, j1, 2, 3, b, q, e);
       }),
       ECTALLY_OK, "", true},
      {"enc, version 2", enc(p2, j2, 3, &as_0), twice([&](char** b, char** q, ectally_error* e) {
         // The options carry the id but no trustee, because a ballot is made by a voter.
         return ectally_enc_proved_v2(p2, id, j2, 2, 3, b, q, e);
       }),
       ECTALLY_OK, "", true},
      {"enc, version 2 of no option", enc(p2, j2, 0, &as_0),
       twice([&](char** b, char** q, ectally_error* e) {
         return ectally_enc_proved_v2(p2, id, j2, 2, 0, b, q, e);
       })},
      {"enc, version 2 with a trustee", enc(p2, j2, 3, &as_2), nullptr, ECTALLY_E_ARGUMENT,
       "enc: options: this call takes no trustee index"},
      // verify_ballot
      {"verify_ballot, NULL options", verify_ballot(p1, j1, b1, defaults),
       only([&](ectally_error* e) {
         return ectally_verify_ballot(p1, j1, b1.ballot.c_str(), b1.proof.c_str(), 3, e);
       })},
      {"verify_ballot, version 2", verify_ballot(p2, j2, b2, &as_0), only([&](ectally_error* e) {
         return ectally_verify_ballot_v2(p2, id, j2, b2.ballot.c_str(), b2.proof.c_str(), 3, e);
       })},
      {"verify_ballot, version 2 of another election", verify_ballot(p2, j2, b2, &other_as_0),
       only([&](ectally_error* e) {
         return ectally_verify_ballot_v2(p2, other, j2, b2.ballot.c_str(), b2.proof.c_str(), 3, e);
       })},
      {"verify_ballot, version 1 of a version-2 proof", verify_ballot(p2, j2, b2, defaults),
       only([&](ectally_error* e) {
         return ectally_verify_ballot(p2, j2, b2.ballot.c_str(), b2.proof.c_str(), 3, e);
       })},
      {"verify_ballot, version 1 with an id", verify_ballot(p1, j1, b1, &first_with_id), nullptr,
       ECTALLY_E_ARGUMENT, "verify_ballot: options: version 1 takes no election id"},
      // dec
      {"dec, NULL options", dec(p1, j1, k1, sum1, defaults),
       twice([&](char** d, char** q, ectally_error* e) {
         return ectally_dec_proved(p1, j1, k1.secret_line.c_str(), sum1.c_str(), 3, d, q, e);
       }),
       ECTALLY_OK, "", true},
      {"dec, version 2", dec(p2, j2, k2, sum2, &as_2),
       twice([&](char** d, char** q, ectally_error* e) {
         // The share, the aggregate and the index in as_2 all belong together: k2 is trustee 2's
         // and sum2 comes from the version 2 election.
         return ectally_dec_proved_v2(p2, id, j2, 2, k2.secret_line.c_str(), sum2.c_str(), 3, d, q,
                                      e);
       }),
       ECTALLY_OK, "", true},
      {"dec, version 2 as trustee 0", dec(p2, j2, k2, sum2, &as_0),
       twice([&](char** d, char** q, ectally_error* e) {
         return ectally_dec_proved_v2(p2, id, j2, 0, k2.secret_line.c_str(), sum2.c_str(), 3, d, q,
                                      e);
       })},
      {"dec, version 1 with a trustee", dec(p1, j1, k1, sum1, &first_with_trustee), nullptr,
       ECTALLY_E_ARGUMENT, "dec: options: version 1 takes no trustee index"},
      // verify_partial
      {"verify_partial, NULL options", verify_partial(p1, j1, k1, sum1, d1, defaults),
       only([&](ectally_error* e) {
         return ectally_verify_partial(p1, j1, k1.public_line.c_str(), sum1.c_str(),
                                       d1.partial.c_str(), d1.proof.c_str(), 3, e);
       })},
      {"verify_partial, version 2", verify_partial(p2, j2, k2, sum2, d2, &as_2),
       only([&](ectally_error* e) {
         return ectally_verify_partial_v2(p2, id, j2, 2, k2.public_line.c_str(), sum2.c_str(),
                                          d2.partial.c_str(), d2.proof.c_str(), 3, e);
       })},
      {"verify_partial, version 2 as another trustee", verify_partial(p2, j2, k2, sum2, d2, &as_1),
       only([&](ectally_error* e) {
         // Everything but the index is right, so any change from the row above comes from checking
         // trustee 2's proof as trustee 1's.
         return ectally_verify_partial_v2(p2, id, j2, 1, k2.public_line.c_str(), sum2.c_str(),
                                          d2.partial.c_str(), d2.proof.c_str(), 3, e);
       })},
      {"verify_partial, a size of 0", verify_partial(p1, j1, k1, sum1, d1, &no_size), nullptr,
       ECTALLY_E_ARGUMENT,
       "verify_partial: options: a size of 0 bytes, which this library does not know"},
  };
  // The calls run here, while the strings, shares and options that the closures refer to are still
  // in scope.
  expect_rows(rows);
}

// What the provers make with options, the released verifiers of the same version accept.
TEST_F(ProofOptions, TheReleasedVerifiersAcceptWhatTheProversWithOptionsMake) {
  const testing::ProvedElection& v2 = *second_;
  const char* id = id_->c_str();
  const char* p = v2.params().c_str();
  const char* j = v2.joint_key().c_str();
  const ectally_proof_options as_2 = version_2(id, 2);
  const ectally_proof_options as_0 = version_2(id, 0);

  const Answer share = two([&](char** s, char** q, ectally_error* e) {
    return ectally_keygen_proved_with(p, &as_2, s, q, e);
  });
  // Stops the test on failure, since the texts would then be "-" and the checks below would report
  // misleading errors.
  ASSERT_EQ(share.status, ECTALLY_OK) << share.message;
  // The share's first line is the public one: "P\nS" gives "P". Without a newline find() returns
  // npos and the whole text is taken.
  const std::string public_line = share.texts[0].substr(0, share.texts[0].find('\n'));
  EXPECT_EQ(ectally_verify_key_v2(p, id, 2, public_line.c_str(), share.texts[1].c_str(), nullptr),
            ECTALLY_OK);
  // Same line and same proof with only the index changed from 2 to 1: the proof must fail, which
  // shows that the trustee given in the options went into it.
  EXPECT_EQ(ectally_verify_key_v2(p, id, 1, public_line.c_str(), share.texts[1].c_str(), nullptr),
            ECTALLY_E_PROOF);

  const Answer ballot = two([&](char** b, char** q, ectally_error* e) {
    return ectally_enc_proved_with(p, j, 1, 2, &as_0, b, q, e);
  });
  ASSERT_EQ(ballot.status, ECTALLY_OK) << ballot.message;
  EXPECT_EQ(ectally_verify_ballot_v2(p, id, j, ballot.texts[0].c_str(), ballot.texts[1].c_str(), 2,
                                     nullptr),
            ECTALLY_OK);

  const std::string sum = take(addec(ballot.texts[0].c_str(), 2));
  // A trustee of the fixture, not the share just made: j was combined before that share existed,
  // so its secret has no part in this key.
  const testing::ProvedShare& trustee_2 = v2.shares()[1];
  const Answer partial = two([&](char** d, char** q, ectally_error* e) {
    return ectally_dec_proved_with(p, j, trustee_2.secret_line.c_str(), sum.c_str(), 2, &as_2, d, q,
                                   e);
  });
  ASSERT_EQ(partial.status, ECTALLY_OK) << partial.message;
  // Plain decryption draws no randomness, so the proved call must give the very same partial, with
  // the proof as an addition beside it.
  EXPECT_EQ(partial.texts[0], take(::dec(trustee_2.secret_line.c_str(), sum.c_str())));
  EXPECT_EQ(
      ectally_verify_partial_v2(p, id, j, 2, trustee_2.public_line.c_str(), sum.c_str(),
                                partial.texts[0].c_str(), partial.texts[1].c_str(), 2, nullptr),
      ECTALLY_OK);
}

}  // namespace
}  // namespace ectally
