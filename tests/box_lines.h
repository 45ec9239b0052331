#pragma once
// The small boxes of the index tests: lines "bK pK" (the ballot "bK" and its proof "pK"), boxes
// of such lines, a cache file garbled in place, and a table row of what befalls a box or its
// index before the next step.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/election_folder.h"
#include "tests/seeded_random.h"

namespace ectally::testing {

inline std::string line_of_ballot(int k) {
  return "b" + std::to_string(k) + " p" + std::to_string(k);
}

inline std::string ballot_of(const std::string& line) { return line.substr(0, line.find(' ')); }

inline std::string box_text(const std::vector<int>& ballots) {
  std::string text;
  for (const int k : ballots) text += line_of_ballot(k) + "\n";
  return text;
}

// `size` bytes of the file from `from` replaced by random ones (fewer where it ends).
inline void overwrite(const std::string& path, std::size_t from, std::size_t size,
                      SeededRandom& random) {
  std::string text = read_file(path);
  for (std::size_t i = from; i < from + size && i < text.size(); ++i)
    text[i] = static_cast<char>(random.next());
  write_file(path, text);
}

struct Mishap {
  const char* what;
  std::function<void(const std::string& folder, SeededRandom& random)> make;
};

// What can befall an index file at `path_of(folder)`: gone, cut, garbled, or a folder in its
// place.
inline std::vector<Mishap> index_file_damage(std::string (*path_of)(const std::string& folder)) {
  namespace fs = std::filesystem;
  return {
      {"missing", [path_of](const std::string& f, SeededRandom&) { fs::remove(path_of(f)); }},
      {"empty", [path_of](const std::string& f, SeededRandom&) { fs::resize_file(path_of(f), 0); }},
      {"cut in its header",
       [path_of](const std::string& f, SeededRandom&) { fs::resize_file(path_of(f), 20); }},
      {"cut in its slots",
       [path_of](const std::string& f, SeededRandom&) {
         fs::resize_file(path_of(f), fs::file_size(path_of(f)) / 2);
       }},
      {"garbage header",
       [path_of](const std::string& f, SeededRandom& r) { overwrite(path_of(f), 0, 64, r); }},
      {"garbage slots",
       [path_of](const std::string& f, SeededRandom& r) {
         overwrite(path_of(f), 64, fs::file_size(path_of(f)), r);
       }},
      {"one garbled slot",
       [path_of](const std::string& f, SeededRandom& r) {
         const std::string text = read_file(path_of(f));
         overwrite(path_of(f), text.find_first_not_of('\0', 64), 1, r);
       }},
      {"a folder in its place",
       [path_of](const std::string& f, SeededRandom&) {
         fs::remove(path_of(f));
         fs::create_directory(path_of(f));
       }},
  };
}

}  // namespace ectally::testing
