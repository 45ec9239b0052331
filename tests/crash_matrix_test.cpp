// Every step of an election, n of n and t of n, killed just before each of its calls that
// changes a file in turn (the kill_at_call shim), through the command line as a real
// subprocess. After each kill every file of the record must be as before or whole, and the
// status must read the record as before the step or as after it; the step run again must
// finish what the killed one began or say that it is done; and the rest of the election must
// then count the ballots right and verify.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/election_folder.h"
#include "tests/test_support.h"

namespace ectally::testing {
namespace {

namespace fs = std::filesystem;

#if defined(ECTALLY_KILL_AT_CALL)

// One command line of the election. A word starting with '@' names a file in the election's
// folder: '@' stands for the folder.
struct Step {
  std::string name;
  std::vector<std::string> words;
  std::string input = "";   // standard input: a voter's choice
  std::string output = "";  // a file the step makes outside the record, left torn by a kill
  std::vector<std::string> if_taken = {};  // words added when `election new` takes them
  bool cut = true;                         // false: a step another plan cuts the same way
  std::string broken_seal = "";  // not a command: this sealed share of the record is spoilt
  // The start of the status line that a killed run may leave between before and after: the
  // ballots of an add go into the box one by one.
  std::string one_by_one = "";
};

struct Plan {
  std::string name;
  std::vector<Step> steps;
};

constexpr const char* kOptions = "3";
const std::vector<int> kChoices = {1, 2, 2};
const char* const kTally = "1 2 0\n";

std::string secret_of(int trustee) { return "@/keys/trustee-" + std::to_string(trustee); }

Step trustee_step(const std::string& round, int trustee) {
  return {round + " " + std::to_string(trustee),
          {"trustee", round, "@/record", std::to_string(trustee), "--secret", secret_of(trustee)}};
}

void add_ballot_steps(std::vector<Step>& steps) {
  std::vector<std::string> add = {"ballot-box", "add", "@/record"};
  for (std::size_t v = 0; v < kChoices.size(); ++v) {
    const std::string out = "@/ballot-" + std::to_string(v + 1);
    steps.push_back({"vote " + std::to_string(v + 1),
                     {"vote", "@/record", "--out", out},
                     std::to_string(kChoices[v]) + "\n",
                     out});
    add.push_back(out);
  }
  Step adding{"add", add};
  adding.one_by_one = "ballots: ";
  steps.push_back(adding);
  steps.push_back({"close", {"election", "close", "@/record"}});
}

// Whether `election new` takes a trustee count without a threshold: where it does, the n of n
// election is made with one, so that its record knows how many keys it waits for.
bool new_takes_trustee_count() {
  static const bool taken = [] {
    TempFolder folder;
    return run_cli({"election", "new", folder.path() + "/record", "--options", kOptions,
                    "--trustees", "2"})
               .status == 0;
  }();
  return taken;
}

Plan all_of_n() {
  constexpr int kTrustees = 2;
  Plan plan{"n of n", {}};
  plan.steps.push_back({"new",
                        {"election", "new", "@/record", "--options", kOptions},
                        "",
                        "",
                        {"--trustees", std::to_string(kTrustees)}});
  for (int t = 1; t <= kTrustees; ++t) plan.steps.push_back(trustee_step("keygen", t));
  plan.steps.push_back({"open", {"election", "open", "@/record"}});
  add_ballot_steps(plan.steps);
  for (int t = 1; t <= kTrustees; ++t) plan.steps.push_back(trustee_step("decrypt", t));
  plan.steps.push_back({"tally", {"election", "tally", "@/record"}});
  return plan;
}

// With `complaint`, trustee 3's sealed share for trustee 1 is spoilt on its way: trustee 1
// complains and trustee 3 answers with the share in the open. Only the steps that this
// changes are cut again.
Plan any_t_of_n(bool complaint) {
  constexpr int kTrustees = 3;
  Plan plan{complaint ? "t of n, a complaint answered" : "t of n", {}};
  plan.steps.push_back({"new",
                        {"election", "new", "@/record", "--options", kOptions, "--trustees",
                         std::to_string(kTrustees), "--threshold", "2"}});
  for (const char* round : {"commit", "reveal", "shares", "check-shares", "answer"}) {
    if (complaint && std::string(round) == "check-shares") {
      Step spoilt{"the share of 3 for 1 spoilt", {}};
      spoilt.broken_seal = "trustee-3.share-for-1";
      plan.steps.push_back(spoilt);
    }
    for (int t = 1; t <= kTrustees; ++t) {
      plan.steps.push_back(trustee_step(round, t));
      // A trustee's complaints go into the record one by one, before the word that its shares
      // are checked: the dealing's count of complaints may stop in between.
      if (std::string(round) == "check-shares") plan.steps.back().one_by_one = "dealing: ";
    }
  }
  plan.steps.push_back({"open", {"election", "open", "@/record"}});
  add_ballot_steps(plan.steps);
  // Every trustee decrypts, more than the threshold needs: so each trustee's secret file is
  // used after every cut of the dealing, and a cut that spoilt one shows.
  for (int t = 1; t <= kTrustees; ++t) plan.steps.push_back(trustee_step("decrypt", t));
  plan.steps.push_back({"tally", {"election", "tally", "@/record"}});
  if (complaint)
    for (Step& step : plan.steps)
      step.cut = step.name == "check-shares 1" || step.name == "answer 3" || step.name == "open" ||
                 step.name == "decrypt 1";
  return plan;
}

const std::vector<Plan>& plans() {
  static const std::vector<Plan> all = {all_of_n(), any_t_of_n(false), any_t_of_n(true)};
  return all;
}

// An election's folder: the record, the trustees' secret files and the ballot files, with the
// secret files a trustee had to name anew after a kill.
struct Election {
  std::string folder;
  std::map<std::string, std::string> renamed;
};

std::vector<std::string> words_of(const Step& step, const Election& election) {
  std::vector<std::string> words;
  std::vector<std::string> given = step.words;
  if (!step.if_taken.empty() && new_takes_trustee_count())
    given.insert(given.end(), step.if_taken.begin(), step.if_taken.end());
  for (std::string word : given) {
    const auto renamed = election.renamed.find(word);
    if (renamed != election.renamed.end()) word = renamed->second;
    if (!word.empty() && word[0] == '@') word = election.folder + word.substr(1);
    words.push_back(word);
  }
  return words;
}

Run run_step(const Step& step, const Election& election, std::vector<std::string> environment) {
  if (!step.broken_seal.empty()) {
    // One hex digit of the sealed text changed: the seal no longer opens.
    const std::string path = election.folder + "/record/" + step.broken_seal;
    std::string text = read_file(path);
    const std::size_t at = text.find(' ', text.find(' ') + 1) + 1;
    text[at] = text[at] == '1' ? '2' : '1';
    write_file(path, text);
    Run spoilt;
    spoilt.status = 0;
    return spoilt;
  }
  RunOptions options;
  options.input = step.input;
  options.environment = std::move(environment);
  return run_cli(words_of(step, election), options);
}

std::string describe(const Step& step, const Election& election, const Run& run) {
  std::string words;
  for (const std::string& word : words_of(step, election)) words += " " + word;
  return "ectally" + words + ": status " + std::to_string(run.status) + ", signal " +
         std::to_string(run.signal) + "\n" + run.out + run.err;
}

std::vector<std::string> lines_in(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::vector<std::string> lines_of(const std::string& path) {
  return fs::exists(path) ? lines_in(read_file(path)) : std::vector<std::string>{};
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Runs the step after a kill: it finishes what the killed run began or says that nothing was
// left to do. A trustee whose secret file a killed run had made already chooses a new name,
// as the refusal tells.
void run_again(const Step& step, Election& election) {
  if (!step.output.empty()) fs::remove(words_of({"", {step.output}}, election)[0]);
  Run again = run_step(step, election, {});
  if (again.err.find("a secret file is never overwritten; choose a new name") !=
      std::string::npos) {
    const auto secret = std::find(step.words.begin(), step.words.end(), "--secret");
    ASSERT_NE(secret, step.words.end()) << describe(step, election, again);
    election.renamed[*(secret + 1)] = *(secret + 1) + "-again";
    again = run_step(step, election, {});
  }
  // Each refusal says the step, or the ballot, is in the record already.
  bool done_already = again.status == 2;
  for (const std::string& line : lines_in(again.err))
    done_already = done_already && (ends_with(line, "; nothing changed") ||
                                    ends_with(line, ": it is in the box already"));
  ASSERT_TRUE(again.status == 0 || done_already)
      << "run again: " << describe(step, election, again);
}

// Each file of the record is as it was or whole: every file that was there is still there, the
// ballots file holds what it held and then whole lines, and every other file that changed is
// a whole artifact, which ends in a line feed.
void expect_as_before_or_whole(const std::map<std::string, std::string>& before,
                               const Election& election) {
  const std::string record = election.folder + "/record";
  if (!fs::exists(record)) {
    EXPECT_TRUE(before.empty()) << "the record is gone";
    return;
  }
  const std::map<std::string, std::string> after = folder_files(record);
  for (const auto& [name, text] : before)
    if (name[0] != '.') {
      EXPECT_EQ(after.count(name), 1u) << name << " is gone";
    }
  for (const auto& [name, text] : after) {
    if (name[0] == '.') continue;  // a temporary name, or the box's own indexes
    const auto was = before.find(name);
    if (was != before.end() && was->second == text) continue;
    if (name == "ballots" && was != before.end()) {
      EXPECT_EQ(text.substr(0, was->second.size()), was->second) << "ballots lost lines";
    }
    // Only the ballots file may be whole and empty: a box that holds no ballot yet.
    EXPECT_TRUE(text.empty() ? name == "ballots" : text.back() == '\n')
        << name << " is torn: \"" << text << "\"";
  }
}

// What `election status` says of the record, its lines starting with `left_out` left out. A
// folder that holds no election yet reads as none.
std::string status_of(const Election& election, const std::string& left_out = "") {
  const std::string record = election.folder + "/record";
  if (!fs::exists(record)) return "no election\n";
  const Run status = run_cli({"election", "status", record});
  EXPECT_EQ(status.status, 0) << status.out << status.err;
  EXPECT_EQ(status.err, "");
  if (status.out.rfind("election: none in ", 0) == 0) return "no election\n";
  std::string kept;
  for (std::string line : lines_in(status.out)) {
    if (!left_out.empty() && line.rfind(left_out, 0) == 0) continue;
    // Each new election draws its own id: two uncut runs of `election new` differ in it.
    const std::size_t id = line.find(", election id ");
    if (line.rfind("election: ", 0) == 0 && id != std::string::npos) line.erase(id);
    kept += line + "\n";
  }
  return kept;
}

// Runs the steps from `from` on; the record must then hold the right tally and verify, with no
// temporary file of a killed writer left in it.
void finish(const Plan& plan, std::size_t from, Election& election) {
  for (std::size_t i = from; i < plan.steps.size(); ++i) {
    const testing::Run run = run_step(plan.steps[i], election, {});
    ASSERT_EQ(run.status, 0) << plan.steps[i].name << ": "
                             << describe(plan.steps[i], election, run);
  }
  const std::string record = election.folder + "/record";
  EXPECT_EQ(read_file(record + "/tally"), kTally);
  const Run verify = run_cli({"verify", record});
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  for (const auto& [name, text] : folder_files(record))
    EXPECT_EQ(name.find(".tmp."), std::string::npos)
        << name << ": a temporary file of a killed writer left in the record";
  // Every trustee has decrypted: a t-of-n trustee's secret file holds its share of the joint
  // secret alone, and no longer the polynomial it dealt. (A file a trustee had to name anew
  // after a kill holds a dealing that never reached the record.)
  // Nor is a copy of a secret file that a killed step was writing left beside it: the next
  // step on that file removes it.
  const std::map<std::string, std::string> keys = folder_files(election.folder + "/keys");
  for (const auto& [name, text] : keys) {
    const std::size_t copy = std::min(name.find(".tmp."), name.find(".new."));
    const std::string secret = name.substr(0, copy);
    if (election.renamed.count("@/keys/" + secret) != 0) continue;
    EXPECT_EQ(copy, std::string::npos)
        << "keys/" << name << ": a killed step's copy of keys/" << secret << " left behind";
    EXPECT_EQ(("\n" + text).find("\ncoefficients"), std::string::npos)
        << "keys/" << name << " still holds its polynomial after the trustee decrypted";
  }
}

std::vector<std::string> kill_environment(long at, const std::string& log) {
  return {std::string("LD_PRELOAD=") + ECTALLY_KILL_AT_CALL,
          "ECTALLY_KILL_AT_CALL=" + std::to_string(at), "ECTALLY_CALL_LOG=" + log};
}

void copy_folder(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

struct Cut {
  std::size_t plan;
  std::size_t step;
};

void PrintTo(const Cut& cut, std::ostream* out) {
  *out << plans()[cut.plan].name << ", " << plans()[cut.plan].steps[cut.step].name;
}

class CrashMatrix : public ::testing::TestWithParam<Cut> {};

TEST_P(CrashMatrix, KilledBeforeEachFileChangingCallTheStepRunsAgainAndTheElectionCounts) {
  const Plan& plan = plans()[GetParam().plan];
  const std::size_t at = GetParam().step;
  const Step& step = plan.steps[at];
  TempFolder work;
  // The election brought up to the step, uncut.
  Election base{work.path() + "/base", {}};
  fs::create_directory(base.folder);
  fs::create_directory(base.folder + "/keys");
  fs::permissions(base.folder + "/keys", fs::perms::owner_all);
  for (std::size_t i = 0; i < at; ++i) {
    const testing::Run run = run_step(plan.steps[i], base, {});
    ASSERT_EQ(run.status, 0) << describe(plan.steps[i], base, run);
  }
  const std::map<std::string, std::string> before = fs::exists(base.folder + "/record")
                                                        ? folder_files(base.folder + "/record")
                                                        : std::map<std::string, std::string>{};
  // The calls the uncut step makes, on the copy that every cut is made on.
  const std::string log = work.path() + "/calls";
  Election counted{work.path() + "/trial", {}};
  copy_folder(base.folder, counted.folder);
  const std::string status_before = status_of(counted, step.one_by_one);
  const testing::Run whole = run_step(step, counted, kill_environment(0, log));
  ASSERT_EQ(whole.status, 0) << describe(step, counted, whole);
  const std::string status_after = status_of(counted, step.one_by_one);
  const std::vector<std::string> calls = lines_of(log);
  std::printf("%s, %s: %zu file-changing calls, killed before each\n", plan.name.c_str(),
              step.name.c_str(), calls.size());
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    fs::remove(log);
    Election trial{work.path() + "/trial", {}};
    copy_folder(base.folder, trial.folder);
    const testing::Run killed = run_step(step, trial, kill_environment(static_cast<long>(n), log));
    const std::vector<std::string> made = lines_of(log);
    SCOPED_TRACE(plan.name + ", " + step.name + ", killed before call " +
                 (made.empty() ? calls[n - 1] + " (as counted)" : made.back()));
    if (killed.signal != SIGKILL) {
      EXPECT_EQ(killed.status, 0) << describe(step, trial, killed);
    }
    expect_as_before_or_whole(before, trial);
    const std::string status = status_of(trial, step.one_by_one);
    EXPECT_TRUE(status == status_before || status == status_after)
        << "the record is neither as before the step nor as after it:\n"
        << status << "before:\n"
        << status_before << "after:\n"
        << status_after;
    run_again(step, trial);
    if (HasFatalFailure()) return;
    finish(plan, at + 1, trial);
    if (HasFailure()) return;  // the first cut that breaks is the one worth reading
  }
}

std::vector<Cut> every_step() {
  std::vector<Cut> cuts;
  for (std::size_t p = 0; p < plans().size(); ++p)
    for (std::size_t s = 0; s < plans()[p].steps.size(); ++s)
      if (plans()[p].steps[s].cut) cuts.push_back({p, s});
  return cuts;
}

std::string cut_name(const ::testing::TestParamInfo<Cut>& info) {
  static const char* const plan_names[] = {"all_of_n_", "any_t_of_n_", "complaint_answered_"};
  std::string name = plan_names[info.param.plan] + std::string(info.param.step < 10 ? "0" : "") +
                     std::to_string(info.param.step) + "_" +
                     plans()[info.param.plan].steps[info.param.step].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryStep, CrashMatrix, ::testing::ValuesIn(every_step()), cut_name);

#endif

}  // namespace
}  // namespace ectally::testing
