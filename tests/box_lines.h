#pragma once
// The small boxes of the index tests: lines "bK pK" (the ballot "bK" and its proof "pK"), boxes
// of such lines, a cache file garbled in place, a huge forged index, the bytes a test has read,
// and a table row of what befalls a box or its index before the next step.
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

// Rewrites the slot of `key` in the index at `path` with `change`, its check made anew: a slot
// that the index's own check takes for one its writer wrote.
inline void forge_slot(const std::string& path, const std::string& key,
                       const std::function<void(record::IndexSlot&)>& change) {
  std::string text = read_file(path);
  const std::uint64_t box_size =
      std::filesystem::file_size(std::filesystem::path(path).parent_path() / "ballots");
  const std::uint64_t digest = record::index_digest(key);
  for (std::size_t at = record::kIndexHeaderBytes; at < text.size();
       at += record::kIndexSlotBytes) {
    auto* bytes = reinterpret_cast<unsigned char*>(&text[at]);
    std::optional<record::IndexSlot> slot = record::decode_index_slot(bytes, box_size);
    if (!slot || slot->digest != digest) continue;
    change(*slot);
    record::encode_index_slot(bytes, *slot);
    write_file(path, text);
    return;
  }
  ADD_FAILURE() << "no slot for " << key;
}

// The bytes this process has read so far, by the kernel's count.
inline std::uint64_t bytes_read() {
  const std::string io = read_file("/proc/self/io");
  const std::size_t at = io.find("rchar: ");
  return at == std::string::npos ? 0 : std::stoull(io.substr(at + 7));
}

// Writes over the index of `kind` in `folder` a forged one of 2^17 slots, every one in use by
// its check (all pointing at line 1 under a digest of no key), under a header that covers the
// box and counts as many slots as the box has lines; its size.
inline std::size_t write_full_index(const std::string& folder, const record::IndexKind& kind) {
  constexpr std::uint64_t kCapacity = std::uint64_t{1} << 17;
  const std::string box = read_file(folder + "/ballots");
  const auto lines = static_cast<std::uint64_t>(std::count(box.begin(), box.end(), '\n'));
  const auto [last_offset, last_length] = place_of_line(box, lines);
  std::string index = record::encode_index_header(
      kind.mark, record::IndexHeader{kCapacity, lines, box.size(), lines, last_offset,
                                     record::index_digest(box.substr(last_offset, last_length))});
  const auto [offset, length] = place_of_line(box, 1);
  index.resize(record::index_slot_place(kCapacity));
  for (std::uint64_t at = 0; at < kCapacity; ++at)
    record::encode_index_slot(
        reinterpret_cast<unsigned char*>(&index[record::index_slot_place(at)]),
        record::IndexSlot{record::index_digest("no key"), offset, 1, length});
  write_file(folder + "/" + kind.file, index);
  return index.size();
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
