#pragma once
// The small boxes of the index tests: lines "bK pK" (the ballot "bK" and its proof "pK"), boxes
// of such lines, a cache file garbled in place, and a table row of what befalls a box or its
// index before the next step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "record/index_format.h"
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

// The place in the index text of its first slot in use.
inline std::size_t first_used_slot(const std::string& index) {
  for (std::size_t at = record::kIndexHeaderBytes; at + record::kIndexSlotBytes <= index.size();
       at += record::kIndexSlotBytes)
    if (index.substr(at, 8) != std::string(8, '\0')) return at;
  return index.size();
}

// The place and length of line `n` (from 1) of a box.
inline std::pair<std::uint64_t, std::uint32_t> place_of_line(const std::string& box,
                                                             std::size_t n) {
  std::size_t start = 0;
  for (std::size_t i = 1; i < n; ++i) start = box.find('\n', start) + 1;
  return {start, static_cast<std::uint32_t>(box.find('\n', start) - start)};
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
         overwrite(path_of(f), first_used_slot(read_file(path_of(f))), 1, r);
       }},
      {"one slot zeroed",
       [path_of](const std::string& f, SeededRandom&) {
         std::string text = read_file(path_of(f));
         text.replace(first_used_slot(text), record::kIndexSlotBytes,
                      std::string(record::kIndexSlotBytes, '\0'));
         write_file(path_of(f), text);
       }},
      {"one slot forged to point at another line, its check made anew",
       [path_of](const std::string& f, SeededRandom&) {
         std::string text = read_file(path_of(f));
         const std::string box = read_file(f + "/ballots");
         auto* bytes = reinterpret_cast<unsigned char*>(&text[first_used_slot(text)]);
         std::optional<record::IndexSlot> slot = record::decode_index_slot(bytes, box.size());
         if (!slot) {
           ADD_FAILURE() << "no slot to forge";
           return;
         }
         const std::size_t lines =
             static_cast<std::size_t>(std::count(box.begin(), box.end(), '\n'));
         slot->line = slot->line % lines + 1;
         std::tie(slot->offset, slot->length) = place_of_line(box, slot->line);
         record::encode_index_slot(bytes, *slot);
         write_file(path_of(f), text);
       }},
      {"a folder in its place",
       [path_of](const std::string& f, SeededRandom&) {
         fs::remove(path_of(f));
         fs::create_directory(path_of(f));
       }},
  };
}

}  // namespace ectally::testing
