// The advice of a refused or unfinished step is given in the words of whoever runs it: the
// command line's steps name the commands, a host's calls name the C calls. Each says so by the
// context it hands the step, so that both can run on two threads of one process at once.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "api/step_calls.h"
#include "cli/step_words.h"
#include "ectally_election.h"
#include "tests/election_folder.h"

namespace ectally::testing {
namespace {

// The next step of `record` as `context` is told it.
std::string next_of(const steps::Context& context, const std::string& record) {
  char* report = nullptr;
  ectally_error error{};
  const ectally_status status =
      context.advice == steps::Advice::kCommands
          ? calls::election_status(context, record.c_str(), &report, &error)
          : ectally_election_status(record.c_str(), &report, &error);
  EXPECT_EQ(status, ECTALLY_OK) << error.message;
  const std::string text = report == nullptr ? "" : report;
  ectally_free(report);
  const std::size_t at = text.find("next: ");
  return at == std::string::npos ? text : text.substr(at);
}

TEST(StepAdvice, ACommandLineStepAndAHostCallAtOnceAreEachToldInTheirOwnWords) {
  TempFolder folder;
  const StagedElection election = stage_election(folder.path(), Stage::kClosed);
  const std::string for_person =
      "next: 'ectally trustee decrypt " + election.record + " 1 --secret FILE'\n";
  const std::string for_host = "next: the decrypt step of trustee 1 (ectally_election_decrypt)\n";
  // Many times over on each thread at once: a context that leaked from one thread to the
  // other, or stayed behind after a step, shows as the other's words.
  std::atomic<int> wrong{0};
  const auto ask = [&](const steps::Context& context, const std::string& expected) {
    for (int i = 0; i < 200; ++i)
      if (next_of(context, election.record) != expected) ++wrong;
  };
  std::thread person(ask, cli::kPerson, for_person);
  std::thread host(ask, calls::kHost, for_host);
  person.join();
  host.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(next_of(cli::kPerson, election.record), for_person);
  EXPECT_EQ(next_of(calls::kHost, election.record), for_host);
}

}  // namespace
}  // namespace ectally::testing
