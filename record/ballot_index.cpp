#include "record/ballot_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "proof/digest.h"

namespace ectally::record {
namespace {

// The header: the mark, then capacity, count, bytes of the box covered, lines covered, the
// offset and digest of the last line covered, and the check of those seven words.
constexpr char kMark[8] = {'e', 'c', 'b', 'o', 'x', 'i', 'x', '1'};
constexpr std::size_t kHeaderBytes = 64;
// A slot: ballot digest, offset, line, length and the slot's check.
constexpr std::size_t kSlotBytes = 32;
constexpr std::uint64_t kFirstCapacity = 1024;
constexpr std::uint64_t kMostCapacity = std::uint64_t{1} << 36;
constexpr std::size_t kReadBytes = 1 << 20;
constexpr std::uint64_t kRunSlots = 1 << 15;  // slots read or written at once

// A slot or a header that is not what the index wrote: the index is built again.
struct Garbled {};

std::uint64_t fold(std::initializer_list<std::uint64_t> words) {
  std::uint64_t h = 0x6a09e667f3bcc908ULL;
  for (const std::uint64_t word : words) {
    h ^= word;
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
  }
  return h;
}

std::uint64_t digest_of(std::string_view text) {
  const proof::Sha256Digest digest = proof::sha256(text, "ballot index");
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | digest[static_cast<std::size_t>(i)];
  return value == 0 ? 1 : value;  // 0 marks an empty slot
}

void put64(unsigned char* at, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint64_t get64(const unsigned char* at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

bool pread_all(int fd, unsigned char* into, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool pwrite_all(int fd, const unsigned char* from, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, from, size, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    from += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

std::uint64_t slot_place(std::uint64_t at) { return kHeaderBytes + at * kSlotBytes; }

}  // namespace

BallotIndex::BallotIndex(const Folder& folder, const BallotBox& box, BallotOf ballot_of)
    : folder_(folder), box_(box), ballot_of_(std::move(ballot_of)) {
  bool extended = false;
  try {
    if (read_header()) {
      index_box_from(covered_);
      extended = true;
    }
  } catch (const Garbled&) {
  }
  if (!extended) build();
  box_lines_ = lines_;
}

BallotIndex::~BallotIndex() {
  if (fd_ >= 0) ::close(fd_);
}

bool BallotIndex::read_header() {
  fd_ = ::openat(folder_.fd(), kBallotIndexFile, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd_ < 0) {
    // Missing, the index is made; anything else (not writable, a link) leaves it alone.
    writable_ = errno == ENOENT;
    return false;
  }
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    writable_ = false;
    return false;
  }
  unsigned char bytes[kHeaderBytes];
  if (!pread_all(fd_, bytes, sizeof bytes, 0) || std::memcmp(bytes, kMark, sizeof kMark) != 0)
    return false;
  std::uint64_t words[7];
  for (std::size_t i = 0; i < 7; ++i) words[i] = get64(bytes + 8 * (i + 1));
  const auto [capacity, count, covered, lines, last_offset, last_digest, check] = words;
  if (check != fold({capacity, count, covered, lines, last_offset, last_digest})) return false;
  if (capacity < kFirstCapacity || capacity > kMostCapacity || (capacity & (capacity - 1)) != 0 ||
      count * 2 > capacity || count > lines || lines > covered || covered > box_.size() ||
      static_cast<std::uint64_t>(status.st_size) != slot_place(capacity))
    return false;
  if (covered == 0) {
    if (lines != 0) return false;
  } else {
    // The last line covered is still the box's line there: a box written again from the
    // start is not taken for the one indexed.
    if (last_offset >= covered || covered - last_offset > UINT32_MAX) return false;
    const std::size_t length = static_cast<std::size_t>(covered - last_offset);
    const std::string before = last_offset == 0 ? "\n" : box_.read_at(last_offset - 1, 1);
    const std::string line = box_.read_at(last_offset, length);
    if (before != "\n" || line.size() != length || line.back() != '\n' ||
        digest_of(std::string_view(line).substr(0, length - 1)) != last_digest)
      return false;
  }
  capacity_ = capacity;
  count_ = count;
  covered_ = covered;
  lines_ = lines;
  whole_ = false;
  return true;
}

void BallotIndex::build() {
  whole_ = true;
  changed_.clear();
  capacity_ = kFirstCapacity;
  slots_.assign(capacity_, Slot{});
  count_ = 0;
  lines_ = 0;
  covered_ = 0;
  index_box_from(0);
  box_lines_ = lines_;
  std::uint64_t offset = box_.size();
  for (std::size_t i = 0; i < added_lines_.size(); ++i) {
    const std::string& line = added_lines_[i];
    insert(Slot{digest_of(added_ballots_[i]), offset, box_lines_ + i + 1,
                static_cast<std::uint32_t>(line.size())},
           added_ballots_[i], false);
    offset += line.size() + 1;
  }
}

void BallotIndex::index_box_from(std::uint64_t offset) {
  std::string pending;
  std::uint64_t pending_offset = offset;
  for (std::uint64_t at = offset; at < box_.size();) {
    const std::string chunk = box_.read_at(
        at, static_cast<std::size_t>(std::min<std::uint64_t>(kReadBytes, box_.size() - at)));
    if (chunk.empty()) throw FileError(kBallotsFile, "shorter than it was a moment ago");
    at += chunk.size();
    pending += chunk;
    std::size_t start = 0;
    for (std::size_t feed; (feed = pending.find('\n', start)) != std::string::npos;
         start = feed + 1) {
      if (feed - start > UINT32_MAX) throw FileError(kBallotsFile, "a line of more than 4 GiB");
      const std::string line = pending.substr(start, feed - start);
      const std::string ballot = ballot_of_(line);
      insert(Slot{digest_of(ballot), pending_offset + start, ++lines_,
                  static_cast<std::uint32_t>(line.size())},
             ballot, true);
    }
    pending.erase(0, start);
    pending_offset += start;
  }
  covered_ = box_.size();
}

void BallotIndex::insert(const Slot& entry, const std::string& ballot, bool from_box) {
  if ((count_ + 1) * 2 > capacity_) grow();
  const std::uint64_t mask = capacity_ - 1;
  std::uint64_t at = entry.digest & mask;
  for (std::uint64_t probe = 0; probe < capacity_; ++probe, at = (at + 1) & mask) {
    const Slot there = slot(at);
    if (there.digest == 0) {
      put(at, entry);
      ++count_;
      return;
    }
    if (there.digest != entry.digest) continue;
    if (from_box && there.line == entry.line) {
      // Written by a writer killed before its header: that slot was never counted.
      if (there.offset != entry.offset || there.length != entry.length) throw Garbled{};
      ++count_;
      return;
    }
    // An earlier copy of the ballot is indexed: a lookup names that line.
    if (holds(there, ballot)) return;
  }
  throw Garbled{};
}

bool BallotIndex::holds(const Slot& entry, const std::string& ballot) const {
  if (entry.offset >= box_.size()) {
    const std::uint64_t added = entry.line - box_lines_ - 1;
    return added < added_ballots_.size() && added_ballots_[added] == ballot;
  }
  // The slot's line, whole: the line feed before it (or the box's start) and after it.
  const std::uint64_t from = entry.offset == 0 ? 0 : entry.offset - 1;
  const std::size_t length = entry.length + (entry.offset == 0 ? 1 : 2);
  const std::string text = box_.read_at(from, length);
  if (text.size() != length || text.back() != '\n' || (entry.offset != 0 && text[0] != '\n'))
    return false;
  return ballot_of_(text.substr(entry.offset == 0 ? 0 : 1, entry.length)) == ballot;
}

BallotIndex::Slot BallotIndex::decode(const unsigned char* bytes) const {
  Slot found{get64(bytes), get64(bytes + 8), get64(bytes + 16),
             static_cast<std::uint32_t>(get64(bytes + 24))};
  const auto check = static_cast<std::uint32_t>(get64(bytes + 24) >> 32);
  if (found.digest == 0) {
    if (found.offset != 0 || found.line != 0 || found.length != 0 || check != 0) throw Garbled{};
  } else if (check != static_cast<std::uint32_t>(
                          fold({found.digest, found.offset, found.line, found.length})) ||
             found.line == 0 || found.offset + found.length >= box_.size()) {
    // The file's slots only ever point at whole lines of the box.
    throw Garbled{};
  }
  return found;
}

BallotIndex::Slot BallotIndex::slot(std::uint64_t at) const {
  if (whole_) return slots_[at];
  const auto changed = changed_.find(at);
  if (changed != changed_.end()) return changed->second;
  unsigned char bytes[kSlotBytes];
  if (!pread_all(fd_, bytes, sizeof bytes, slot_place(at))) throw Garbled{};
  return decode(bytes);
}

void BallotIndex::put(std::uint64_t at, const Slot& entry) {
  if (whole_)
    slots_[at] = entry;
  else
    changed_[at] = entry;
}

void BallotIndex::load_all() {
  if (whole_) return;
  std::vector<Slot> slots(capacity_);
  std::vector<unsigned char> bytes;
  for (std::uint64_t first = 0; first < capacity_; first += kRunSlots) {
    const std::uint64_t end = std::min(capacity_, first + kRunSlots);
    bytes.resize((end - first) * kSlotBytes);
    if (!pread_all(fd_, bytes.data(), bytes.size(), slot_place(first))) throw Garbled{};
    for (std::uint64_t at = first; at < end; ++at)
      slots[at] = decode(bytes.data() + (at - first) * kSlotBytes);
  }
  for (const auto& [at, entry] : changed_) slots[at] = entry;
  slots_ = std::move(slots);
  changed_.clear();
  whole_ = true;
}

void BallotIndex::grow() {
  load_all();
  if (capacity_ * 2 > kMostCapacity) throw FileError(kBallotIndexFile, "too many ballots");
  std::vector<Slot> slots(capacity_ * 2);
  const std::uint64_t mask = capacity_ * 2 - 1;
  for (const Slot& entry : slots_) {
    if (entry.digest == 0) continue;
    std::uint64_t at = entry.digest & mask;
    while (slots[at].digest != 0) at = (at + 1) & mask;
    slots[at] = entry;
  }
  slots_ = std::move(slots);
  capacity_ *= 2;
}

std::size_t BallotIndex::line_of(const std::string& ballot) {
  const std::uint64_t digest = digest_of(ballot);
  for (int attempt = 0;; ++attempt) {
    try {
      const std::uint64_t mask = capacity_ - 1;
      std::uint64_t at = digest & mask;
      for (std::uint64_t probe = 0; probe < capacity_; ++probe, at = (at + 1) & mask) {
        const Slot there = slot(at);
        if (there.digest == 0) return 0;
        if (there.digest == digest && holds(there, ballot))
          return static_cast<std::size_t>(there.line);
      }
      throw Garbled{};
    } catch (const Garbled&) {
      // A table built in memory is never garbled: one build settles it.
      if (attempt > 0) throw;
      build();
    }
  }
}

void BallotIndex::add(const std::string& ballot, const std::string& line) {
  if (line.size() > UINT32_MAX) throw FileError(kBallotsFile, "a line of more than 4 GiB");
  const std::uint64_t offset = box_.size() + added_bytes_;
  added_bytes_ += line.size() + 1;
  added_lines_.push_back(line);
  added_ballots_.push_back(ballot);
  const Slot entry{digest_of(ballot), offset, box_lines_ + added_lines_.size(),
                   static_cast<std::uint32_t>(line.size())};
  try {
    insert(entry, ballot, false);
  } catch (const Garbled&) {
    build();  // which adds the lines added, this one too
  }
}

std::string BallotIndex::header() const {
  unsigned char bytes[kHeaderBytes];
  std::memcpy(bytes, kMark, sizeof kMark);
  const std::uint64_t lines = box_lines_ + added_lines_.size();
  const std::uint64_t words[7] = {capacity_,    count_, box_.size(), lines, last_offset_,
                                  last_digest_, 0};
  for (std::size_t i = 0; i < 6; ++i) put64(bytes + 8 * (i + 1), words[i]);
  put64(bytes + 56, fold({words[0], words[1], words[2], words[3], words[4], words[5]}));
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

namespace {

void encode(unsigned char* at, std::uint64_t digest, std::uint64_t offset, std::uint64_t line,
            std::uint32_t length) {
  const std::uint64_t check =
      digest == 0 ? 0 : static_cast<std::uint32_t>(fold({digest, offset, line, length}));
  put64(at, digest);
  put64(at + 8, offset);
  put64(at + 16, line);
  put64(at + 24, length | check << 32);
}

}  // namespace

bool BallotIndex::write_whole() const {
  // The header goes first and comes back last: a writer killed in between leaves no index
  // that a later one would trust.
  const unsigned char none[kHeaderBytes] = {};
  if (!pwrite_all(fd_, none, sizeof none, 0) || ::fsync(fd_) != 0 ||
      ::ftruncate(fd_, static_cast<off_t>(slot_place(capacity_))) != 0)
    return false;
  std::vector<unsigned char> bytes;
  for (std::uint64_t first = 0; first < capacity_; first += kRunSlots) {
    const std::uint64_t end = std::min(capacity_, first + kRunSlots);
    bytes.assign((end - first) * kSlotBytes, 0);
    for (std::uint64_t at = first; at < end; ++at) {
      const Slot& entry = slots_[at];
      encode(bytes.data() + (at - first) * kSlotBytes, entry.digest, entry.offset, entry.line,
             entry.length);
    }
    if (!pwrite_all(fd_, bytes.data(), bytes.size(), slot_place(first))) return false;
  }
  return true;
}

bool BallotIndex::write_changes() const {
  unsigned char bytes[kSlotBytes];
  for (const auto& [at, entry] : changed_) {
    encode(bytes, entry.digest, entry.offset, entry.line, entry.length);
    if (!pwrite_all(fd_, bytes, sizeof bytes, slot_place(at))) return false;
  }
  return true;
}

void BallotIndex::save() noexcept {
  if (added_lines_.empty() || !writable_) return;
  try {
    const std::string& last = added_lines_.back();
    last_offset_ = box_.size() - last.size() - 1;
    last_digest_ = digest_of(last);
    if (fd_ < 0) {
      fd_ = ::openat(folder_.fd(), kBallotIndexFile,
                     O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd_ < 0) return;
    }
    // The slots reach the disk before the header that counts them.
    if (!(whole_ ? write_whole() : write_changes()) || ::fsync(fd_) != 0) return;
    const std::string head = header();
    pwrite_all(fd_, reinterpret_cast<const unsigned char*>(head.data()), head.size(), 0);
  } catch (...) {
    // The index stays as it was: the next writer extends it over these lines.
  }
}

}  // namespace ectally::record
