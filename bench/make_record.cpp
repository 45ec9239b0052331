// Writes a whole election record (the layout of README.md) for the verifier's benchmark:
//   make_record FOLDER BALLOTS [THREADS [VERSION]]   (3 trustees, 4 options, every ballot
//   proved; VERSION 1, the default, or 2)
// The ballots are made on THREADS threads (default: every processor), each a fresh encryption
// with its proof, so that no two are the same.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_inputs.h"
#include "ectally_proof.h"

namespace {

constexpr int kOptions = 4;
constexpr int kTrustees = 3;

// The error comes by reference, so a call written as the first argument can fill it and the
// message is there when it is printed here.
void must(ectally_status status, const ectally_error& error) {
  if (status != ECTALLY_OK) {
    std::fprintf(stderr, "make_record: %s\n", error.message);
    std::exit(1);
  }
}

// Replaces a file that already exists and ends the text with one line feed. The result of fclose
// counts too, since buffered output may fail only when it is flushed there.
void publish(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr || std::fprintf(file, "%s\n", text.c_str()) < 0 || std::fclose(file) != 0) {
    std::fprintf(stderr, "make_record: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Read before the argument check, hence its own test of argc. Text that is not a number becomes
  // 0, which the check then refuses.
  const int version = argc > 4 ? std::atoi(argv[4]) : 1;
  if (argc < 3 || argc > 5 || std::atol(argv[2]) <= 0 || (version != 1 && version != 2)) {
    std::fprintf(stderr, "usage: make_record FOLDER BALLOTS [THREADS [VERSION]]\n");
    return 1;
  }
  const std::string folder = argv[1];
  const long ballots = std::atol(argv[2]);
  // A missing, zero, negative or non-numeric THREADS means one per processor. hardware_concurrency
  // may return 0 when it cannot tell, so the next line makes that 1.
  unsigned threads = argc > 3 && std::atoi(argv[3]) > 0 ? static_cast<unsigned>(std::atoi(argv[3]))
                                                        : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  // A folder that is already there is accepted, and files in it with the names written below are
  // replaced.
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "make_record: cannot make %s\n", folder.c_str());
    return 1;
  }
  ectally_error error{};
  using ectally::bench::take;
  char* text = nullptr;
  must(ectally_param(0, &text, &error), error);
  const std::string params = take(text);
  std::string id;
  // Version 2 calls take the election id, so it has to exist before the first key is made. In
  // version 1 it stays empty and is passed to no call.
  if (version == 2) {
    must(ectally_election_id(&text, &error), error);
    id = take(text);
    publish(folder + "/version", "ectally-record-2");
    publish(folder + "/election-id", id);
  }
  const bool v2 = version == 2;
  std::string lines, proofs;
  std::vector<std::string> secrets;
  for (int t = 1; t <= kTrustees; ++t) {
    char* share = nullptr;
    char* proof = nullptr;
    must(v2 ? ectally_keygen_proved_v2(params.c_str(), id.c_str(), t, &share, &proof, &error)
            : ectally_keygen_proved(params.c_str(), &share, &proof, &error),
         error);
    const std::string whole(share);
    ectally_free(share);
    const std::string line = whole.substr(0, whole.find('\n'));
    // The secret is kept in memory for the decryption step below; only the public line and the
    // proof go into the folder.
    secrets.push_back(whole.substr(whole.find('\n') + 1));
    publish(folder + "/trustee-" + std::to_string(t) + ".public", line);
    publish(folder + "/trustee-" + std::to_string(t) + ".key-proof", proof);
    // Lines and proofs are gathered in the same trustee order, one per line, for the checked
    // combination of the keys.
    lines += line + "\n";
    proofs += std::string(proof) + "\n";
    ectally_free(proof);
  }
  must(v2 ? ectally_combpk_checked_v2(params.c_str(), id.c_str(), lines.c_str(), proofs.c_str(),
                                      &text, &error)
          : ectally_combpk_checked(params.c_str(), lines.c_str(), proofs.c_str(), &text, &error),
       error);
  const std::string joint_key = take(text);
  publish(folder + "/params", params);
  publish(folder + "/option-count", std::to_string(kOptions));
  publish(folder + "/joint-key", joint_key);

  FILE* ballot_file = std::fopen((folder + "/ballots").c_str(), "w");
  std::mutex file_mutex;
  // One running sum per worker, sized before the threads start: worker w touches sums[w] alone, so
  // the sums need no lock.
  std::vector<std::string> sums(threads);
  std::vector<std::thread> workers;
  for (unsigned w = 0; w < threads; ++w) {
    // w is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the workers, which are joined below.
    workers.emplace_back([&, w] {
      ectally_error local{};
      // Workers stride through the indexes, so each ballot is made once without a shared counter.
      // With 3 threads and 10 ballots, worker 0 makes 0, 3, 6 and 9, and worker 1 makes 1, 4 and
      // 7.
      for (long i = w; i < ballots; i += threads) {
        char* ballot = nullptr;
        char* proof = nullptr;
        // Choices 1 to 4 and 5 to 12, which mark no option: every count stays below tally's
        // search bound up to 1.2 million ballots.
        const auto choice = static_cast<int32_t>(1 + i % 12);
        must(v2 ? ectally_enc_proved_v2(params.c_str(), id.c_str(), joint_key.c_str(), choice,
                                        kOptions, &ballot, &proof, &local)
                : ectally_enc_proved(params.c_str(), joint_key.c_str(), choice, kOptions, &ballot,
                                     &proof, &local),
             local);
        // An aggregate has the form of a ballot, so the sum so far and the new ballot are added as
        // two ballots. That leaves one aggregate per worker in memory instead of all the ballots.
        const std::string both = sums[w].empty() ? std::string(ballot) : sums[w] + " " + ballot;
        char* sum = nullptr;
        must(ectally_addec(both.c_str(), kOptions, &sum, &local), local);
        sums[w] = take(sum);
        {
          std::lock_guard<std::mutex> lock(file_mutex);
          // Ballots land in the order the workers finish them, not by index. The aggregate is the
          // same in any order.
          std::fprintf(ballot_file, "%s %s\n", ballot, proof);
        }
        ectally_free(ballot);
        ectally_free(proof);
      }
    });
  }
  // The workers must be done before the file is closed and their sums are read.
  for (std::thread& worker : workers) worker.join();
  if (std::fclose(ballot_file) != 0) return 1;

  std::string all;
  // With more threads than ballots some workers make none: 8 threads and 5 ballots leave 3 sums
  // empty, which are skipped.
  for (const std::string& sum : sums)
    if (!sum.empty()) all += sum + "\n";
  must(ectally_addec(all.c_str(), kOptions, &text, &error), error);
  const std::string aggregate = take(text);
  publish(folder + "/aggregate", aggregate);
  std::string partials;
  for (int t = 1; t <= kTrustees; ++t) {
    char* partial = nullptr;
    char* proof = nullptr;
    // Trustees count from 1 and the secrets from 0.
    const char* secret = secrets[static_cast<std::size_t>(t - 1)].c_str();
    must(v2 ? ectally_dec_proved_v2(params.c_str(), id.c_str(), joint_key.c_str(), t, secret,
                                    aggregate.c_str(), kOptions, &partial, &proof, &error)
            : ectally_dec_proved(params.c_str(), joint_key.c_str(), secret, aggregate.c_str(),
                                 kOptions, &partial, &proof, &error),
         error);
    partials += partial;
    publish(folder + "/trustee-" + std::to_string(t) + ".partial", partial);
    publish(folder + "/trustee-" + std::to_string(t) + ".partial-proof", proof);
    ectally_free(partial);
    ectally_free(proof);
  }
  // Twelve ballots use each choice from 1 to 12 once, so the tally is one vote for each of the 4
  // options and the other 8 ballots add nothing.
  must(ectally_tally(params.c_str(), aggregate.c_str(), partials.c_str(), kOptions, &text, &error),
       error);
  publish(folder + "/tally", take(text));
  return 0;
}
