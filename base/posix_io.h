#pragma once
// The system's read and write calls as the library uses them: retried when a signal interrupts
// them, and whole writes, so that no caller writes its own loop; and the one owner of an open
// file descriptor. None of them allocates: the error stop writes its report with them.

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace ectally {

// Runs `call` again for as long as it fails with EINTR: what a signal handler of the host
// interrupts is no failure.
template <class Call>
auto retry_interrupted(Call&& call) noexcept -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

// One read of up to `size` bytes: the count read, 0 at the end, -1 with errno set.
long read_some(int fd, void* buffer, std::size_t size) noexcept;
// The same at `offset`, without moving the file's offset.
long pread_some(int fd, void* buffer, std::size_t size, std::uint64_t offset) noexcept;
// All of `size` bytes at `offset`: false at an error (errno set) or when the file ends first.
bool pread_all(int fd, void* buffer, std::size_t size, std::uint64_t offset) noexcept;

// All of `size` bytes written: false with errno set when a write fails or writes nothing.
bool write_all(int fd, const void* data, std::size_t size) noexcept;
// The same at `offset`.
bool pwrite_all(int fd, const void* data, std::size_t size, std::uint64_t offset) noexcept;

// An open file descriptor, closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const noexcept { return fd_; }
  bool is_open() const noexcept { return fd_ >= 0; }
  // Gives the descriptor up: the caller closes it.
  int release() noexcept;
  // Closes the descriptor held, if any, and holds `fd`.
  void reset(int fd = -1) noexcept;
  // Closes it now, for a writer that must know: 0, or the errno of a failed close.
  int close() noexcept;

 private:
  int fd_;
};

}  // namespace ectally
