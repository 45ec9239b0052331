#pragma once
// The in-memory output text of an operation. Its allocator wipes every block before releasing
// it, so a key share's secret line leaves no copy behind, not even from a reallocation.

#include <cstddef>
#include <new>
#include <string>

#include "base/wipe.h"

namespace ectally {

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* block, std::size_t count) noexcept {
    field::wipe(block, count * sizeof(T));
    std::allocator<T>().deallocate(block, count);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const WipingAllocator<U>&) const noexcept {
    return false;
  }
};

using Text = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// "1 ballot", "3 ballots": a count with the word for one or for many.
std::string plural(std::size_t count, const char* one, const char* many);

// Reserves room for the whole result up front; one too large for memory gives the
// "Out of space" report at once.
void reserve_text(Text& text, std::size_t size, const char* routine);

}  // namespace ectally
