#include "record/ballot_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ectally::record {
namespace {

constexpr std::size_t kReadBytes = 1 << 20;
constexpr std::uint64_t kRunSlots = 1 << 15;  // slots read or written at once

// A slot or a header that is not what the index wrote: the index is built again.
struct Garbled {};

IndexSlot decode(const unsigned char* bytes, std::uint64_t box_size) {
  const std::optional<IndexSlot> slot = decode_index_slot(bytes, box_size);
  if (!slot) throw Garbled{};
  return *slot;
}

}  // namespace

BallotIndex::BallotIndex(const Folder& folder, const BallotBox& box, const IndexKind& kind,
                         BallotOf key_of)
    : folder_(folder), box_(box), kind_(kind), ballot_of_(std::move(key_of)) {
  bool extended = false;
  try {
    // A Garbled slot met while extending leaves extended false, and build() then throws the
    // half-extended state away.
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
  fd_ = ::openat(folder_.fd(), kind_.file, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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
  const std::optional<IndexHeader> header = read_index_header(fd_, kind_.mark, box_.view());
  if (!header) return false;
  capacity_ = header->capacity;
  count_ = header->count;
  covered_ = header->covered;
  uncovered_ = box_.size() - covered_;
  lines_ = header->lines;
  whole_ = false;
  return true;
}

void BallotIndex::build() {
  whole_ = true;
  built_ = true;
  changed_.clear();
  capacity_ = kIndexFirstCapacity;
  slots_.assign(capacity_, Slot{});
  count_ = 0;
  lines_ = 0;
  covered_ = 0;
  uncovered_ = 0;
  index_box_from(0);
  box_lines_ = lines_;
  std::uint64_t offset = box_.size();
  for (std::size_t i = 0; i < added_lines_.size(); ++i) {
    const std::string& line = added_lines_[i];
    insert(Slot{index_digest(added_ballots_[i]), offset, box_lines_ + i + 1,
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
      insert(Slot{index_digest(ballot), pending_offset + start, ++lines_,
                  static_cast<std::uint32_t>(line.size())},
             ballot, true);
    }
    // What is left is the start of a line whose end comes with the next chunk. After a chunk of
    // ab, a line feed and cd, start is 3: cd stays, and pending_offset moves on by 3 to where it
    // begins in the box.
    pending.erase(0, start);
    pending_offset += start;
  }
  covered_ = box_.size();
}

void BallotIndex::insert(const Slot& entry, const std::string& ballot, bool from_box) {
  if ((count_ + 1) * 2 > capacity_) grow();
  const std::uint64_t mask = capacity_ - 1;
  std::uint64_t at = entry.digest & mask;
  // The run holds the slots counted and a killed writer's uncounted ones, for lines of the
  // box after those the header covered, a byte each at least.
  const std::uint64_t bound = index_probe_bound(count_ + uncovered_, capacity_);
  for (std::uint64_t probe = 0; probe < bound; ++probe, at = (at + 1) & mask) {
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
    if (line_holding(there, ballot)) return;
  }
  throw Garbled{};
}

std::optional<std::string> BallotIndex::line_holding(const Slot& entry,
                                                     const std::string& ballot) const {
  std::optional<std::string> line;
  if (entry.offset >= box_.size()) {
    const std::uint64_t added = entry.line - box_lines_ - 1;
    if (added < added_ballots_.size() && added_ballots_[added] == ballot)
      line = added_lines_[added];
  } else {
    line = box_.view().line_at(entry.offset, entry.length);
    // Each line before and after the slot's takes a byte at least: a line number that does
    // not fit its place is not the writer's.
    const std::uint64_t end = entry.offset + entry.length + 1;
    const bool fits = entry.line <= lines_ && entry.line - 1 <= entry.offset &&
                      lines_ - entry.line <= box_.size() - end;
    if (line && (!fits || ballot_of_(*line) != ballot)) line.reset();
  }
  // Two keys of one digest are for a table built from the box; in one read from the file, a
  // slot whose line is not its key's was damaged or forged, and the key may be in the box
  // elsewhere: only the box can say.
  if (!line && !built_) throw Garbled{};
  return line;
}

BallotIndex::Slot BallotIndex::slot(std::uint64_t at) const {
  if (whole_) return slots_[at];
  const auto changed = changed_.find(at);
  if (changed != changed_.end()) return changed->second;
  unsigned char bytes[kIndexSlotBytes];
  if (!pread_all(fd_, bytes, sizeof bytes, index_slot_place(at))) throw Garbled{};
  return decode(bytes, box_.size());
}

void BallotIndex::put(std::uint64_t at, const Slot& entry) {
  if (whole_)
    slots_[at] = entry;
  else
    changed_[at] = entry;
}

void BallotIndex::load_all() {
  if (whole_) return;
  // Filled apart from slots_, so that a run that fails to read or decode leaves the members as
  // they were.
  std::vector<Slot> slots(capacity_);
  std::vector<unsigned char> bytes;
  for (std::uint64_t first = 0; first < capacity_; first += kRunSlots) {
    const std::uint64_t end = std::min(capacity_, first + kRunSlots);
    bytes.resize((end - first) * kIndexSlotBytes);
    if (!pread_all(fd_, bytes.data(), bytes.size(), index_slot_place(first))) throw Garbled{};
    for (std::uint64_t at = first; at < end; ++at)
      slots[at] = decode(bytes.data() + (at - first) * kIndexSlotBytes, box_.size());
  }
  for (const auto& [at, entry] : changed_) slots[at] = entry;
  slots_ = std::move(slots);
  changed_.clear();
  whole_ = true;
}

void BallotIndex::grow() {
  load_all();
  if (capacity_ * 2 > kIndexMostCapacity) throw FileError(kind_.file, "too many ballots");
  std::vector<Slot> slots(capacity_ * 2);
  const std::uint64_t mask = capacity_ * 2 - 1;
  for (const Slot& entry : slots_) {
    if (entry.digest == 0) continue;
    // The mask has one bit more, so homes move: digest 1029 started at slot 5 of 1024 and now
    // starts at 1029 of 2048. Keys need no comparison, since each used slot already stands for its
    // own entry.
    std::uint64_t at = entry.digest & mask;
    while (slots[at].digest != 0) at = (at + 1) & mask;
    slots[at] = entry;
  }
  slots_ = std::move(slots);
  capacity_ *= 2;
}

std::size_t BallotIndex::line_of(const std::string& ballot) { return earlier(ballot).line; }

BallotIndex::Earlier BallotIndex::earlier(const std::string& ballot) {
  const std::uint64_t digest = index_digest(ballot);
  for (int attempt = 0;; ++attempt) {
    try {
      const std::uint64_t mask = capacity_ - 1;
      std::uint64_t at = digest & mask;
      // Every slot is counted once the index covers the box: a longer run is damage.
      const std::uint64_t bound = index_probe_bound(count_, capacity_);
      for (std::uint64_t probe = 0; probe < bound; ++probe, at = (at + 1) & mask) {
        const Slot there = slot(at);
        if (there.digest == 0) return {};
        if (there.digest != digest) continue;
        std::optional<std::string> line = line_holding(there, ballot);
        if (line) return {static_cast<std::size_t>(there.line), std::move(*line)};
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
  // The offset the line will have once the box has appended the added lines in this order, each
  // with its line feed: a box of 1000 bytes and 50 added bytes give 1050.
  const std::uint64_t offset = box_.size() + added_bytes_;
  added_bytes_ += line.size() + 1;
  added_lines_.push_back(line);
  added_ballots_.push_back(ballot);
  const Slot entry{index_digest(ballot), offset, box_lines_ + added_lines_.size(),
                   static_cast<std::uint32_t>(line.size())};
  try {
    insert(entry, ballot, false);
  } catch (const Garbled&) {
    build();  // which adds the lines added, this one too
  }
}

void BallotIndex::appended() {
  if (added_lines_.empty()) return;
  lines_ += added_lines_.size();
  box_lines_ += added_lines_.size();
  appended_ += added_lines_.size();
  last_appended_ = std::move(added_lines_.back());
  added_lines_.clear();
  added_ballots_.clear();
  added_bytes_ = 0;
}

bool BallotIndex::write_whole() const {
  // The header goes first and comes back last: a writer killed in between leaves no index
  // that a later one would trust.
  const unsigned char none[kIndexHeaderBytes] = {};
  // The zeroed header is flushed before any slot is touched, and the file takes the exact size
  // that read_index_header() demands of this capacity.
  if (!pwrite_all(fd_, none, sizeof none, 0) || ::fsync(fd_) != 0 ||
      ::ftruncate(fd_, static_cast<off_t>(index_slot_place(capacity_))) != 0)
    return false;
  std::vector<unsigned char> bytes;
  for (std::uint64_t first = 0; first < capacity_; first += kRunSlots) {
    const std::uint64_t end = std::min(capacity_, first + kRunSlots);
    bytes.assign((end - first) * kIndexSlotBytes, 0);
    for (std::uint64_t at = first; at < end; ++at) {
      encode_index_slot(bytes.data() + (at - first) * kIndexSlotBytes, slots_[at]);
    }
    if (!pwrite_all(fd_, bytes.data(), bytes.size(), index_slot_place(first))) return false;
  }
  return true;
}

// Leaves the old header as it is: the changes only fill slots that were found empty, so the
// entries it counts are untouched.
bool BallotIndex::write_changes() const {
  unsigned char bytes[kIndexSlotBytes];
  for (const auto& [at, entry] : changed_) {
    encode_index_slot(bytes, entry);
    if (!pwrite_all(fd_, bytes, sizeof bytes, index_slot_place(at))) return false;
  }
  return true;
}

void BallotIndex::save() noexcept {
  if ((added_lines_.empty() && appended_ == 0) || !writable_) return;
  try {
    const std::string& last = added_lines_.empty() ? last_appended_ : added_lines_.back();
    last_offset_ = box_.size() - last.size() - 1;
    last_digest_ = index_digest(last);
    if (fd_ < 0) {
      fd_ = ::openat(folder_.fd(), kind_.file, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     0644);
      if (fd_ < 0) return;
    }
    // The slots reach the disk before the header that counts them.
    if (!(whole_ ? write_whole() : write_changes()) || ::fsync(fd_) != 0) return;
    const std::string head = encode_index_header(
        kind_.mark, IndexHeader{capacity_, count_, box_.size(), box_lines_ + added_lines_.size(),
                                last_offset_, last_digest_});
    pwrite_all(fd_, reinterpret_cast<const unsigned char*>(head.data()), head.size(), 0);
  } catch (...) {
    // The index stays as it was: the next writer extends it over these lines.
  }
}

}  // namespace ectally::record
