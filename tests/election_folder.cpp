/*
 * Builds election records on disk by driving the library's step functions in order. stage_election
 * walks from a new record towards a counted one and returns once the wanted stage is reached, so
 * each stage rests on the steps before it. Its ballots come from make_ballot_lines, whose threads
 * fill one shared vector, and a failed step surfaces as an exception. The file helpers read and
 * write whole files as bytes, so that a test can compare or spoil a record.
 */
#include "tests/election_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ectally_election.h"

namespace ectally::testing {
namespace {

// `error` is a reference, so its message is read after the call in the first argument has filled
// it.
void must(ectally_status status, const ectally_error& error) {
  if (status != ECTALLY_OK) throw std::runtime_error(error.message);
}

std::string owned(char* text) {
  std::string out = text == nullptr ? "" : text;
  ectally_free(text);
  return out;
}

}  // namespace

TempFolder::TempFolder() {
  // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/ectally-steps-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempFolder::~TempFolder() { std::filesystem::remove_all(path_); }

std::vector<std::string> make_ballot_lines(const std::string& record, std::size_t count,
                                           std::int32_t options, unsigned threads) {
  std::vector<std::string> lines(count);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w) {
    workers.emplace_back([&, w] {
      // The workers take turns: with 2 threads and 5 ballots, worker 0 makes 0, 2 and 4 and worker
      // 1 makes 1 and 3. No slot has two writers, so no lock is needed.
      for (std::size_t i = w; i < count; i += threads) {
        char* line = nullptr;
        char* code = nullptr;
        ectally_error error{};
        const auto choice = static_cast<std::int32_t>(i % static_cast<std::size_t>(options)) + 1;
        // A failure leaves the slot empty for the check after the join; an exception that left a
        // thread would end the process.
        if (ectally_election_vote(record.c_str(), choice, &line, &code, &error) == ECTALLY_OK)
          lines[i] = line;
        ectally_free(line);
        ectally_free(code);
      }
    });
  }
  for (auto& worker : workers) worker.join();
  for (const auto& line : lines)
    if (line.empty()) throw std::runtime_error("a ballot could not be made");
  return lines;
}

StagedElection stage_election(const std::string& folder, Stage stage, std::int32_t options,
                              std::int32_t trustees, std::int32_t voters) {
  StagedElection out;
  out.record = folder + "/record";
  ectally_error error{};
  must(ectally_election_new(out.record.c_str(), options, "", &error), error);
  if (stage == Stage::kNew) return out;
  for (std::int32_t t = 1; t <= trustees; ++t) {
    out.secrets.push_back(folder + "/secret-" + std::to_string(t));
    must(ectally_election_keygen(out.record.c_str(), t, out.secrets.back().c_str(), &error), error);
  }
  if (stage == Stage::kKeys) return out;
  char* text = nullptr;
  must(ectally_election_open(out.record.c_str(), &text, &error), error);
  owned(text);
  if (stage == Stage::kOpen) return out;
  out.ballot_lines = make_ballot_lines(out.record, static_cast<std::size_t>(voters), options, 1);
  std::string lines;
  for (const auto& line : out.ballot_lines) lines += line + "\n";
  must(ectally_election_add(out.record.c_str(), lines.c_str(), &text, &error), error);
  owned(text);
  if (stage == Stage::kBallots) return out;
  must(ectally_election_close(out.record.c_str(), &text, &error), error);
  owned(text);
  if (stage == Stage::kClosed) return out;
  // Stops short of the last trustee: of three, 1 and 2 decrypt here and 3 below. With a single
  // trustee nobody has decrypted at kDecrypted.
  for (std::int32_t t = 1; t < trustees; ++t)
    must(ectally_election_decrypt(out.record.c_str(), t,
                                  out.secrets[static_cast<std::size_t>(t - 1)].c_str(), &error),
         error);
  if (stage == Stage::kDecrypted) return out;
  must(ectally_election_decrypt(out.record.c_str(), trustees, out.secrets.back().c_str(), &error),
       error);
  if (stage == Stage::kAllDecrypted) return out;
  must(ectally_election_tally(out.record.c_str(), &text, &error), error);
  owned(text);
  return out;
}

std::map<std::string, std::string> folder_files(const std::string& folder) {
  // Subfolders are not walked, so a test that watches the record and its parent folder calls this
  // for both.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files[entry.path().filename().string()] = read_file(entry.path().string());
  return files;
}

// A file that cannot be opened reads as an empty text, just like an empty file.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace ectally::testing
