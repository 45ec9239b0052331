/*
 * Turns the library's points, scalars and C results into strings or OpenSSL numbers that tests can
 * compare, and runs programs as child processes with their output captured. The process helpers
 * all end in the run_program that takes RunOptions. It forks the program and then a second process
 * that feeds its input, while the parent drains both output pipes to their end and only then
 * collects the exit statuses. That works only because each process closes the pipe ends it does
 * not use.
 */
#include "tests/test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

namespace ectally::testing {

BnPtr bn_hex(const std::string& hex) {
  // A null start makes BN_hex2bn allocate the number. It returns how many digits it read, 0 when
  // the text does not begin with one.
  BIGNUM* value = nullptr;
  if (BN_hex2bn(&value, hex.c_str()) == 0) throw std::runtime_error("bad hex " + hex);
  return BnPtr(value);
}

// BN_bn2hex writes whole bytes in upper case, so 10 comes out as "0A" and leaves here as "a".
std::string to_hex(const BIGNUM* value) {
  char* hex = BN_bn2hex(value);
  std::string text(hex);
  OPENSSL_free(hex);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Zero has to leave before the strip: with no other digit to find, substr would be given npos
  // and throw.
  if (text == "0") return "0";
  return text.substr(text.find_first_not_of('0'));
}

// Takes the five limbs apart from the lowest byte up: byte 9 is bits 8 to 15 of limb 1.
BnPtr to_bn(const SecretScalar& scalar) {
  unsigned char bytes[40];
  for (std::size_t i = 0; i < sizeof bytes; ++i)
    bytes[i] = static_cast<unsigned char>(scalar.value().limb[i / 8] >> (8 * (i % 8)));
  return BnPtr(BN_lebin2bn(bytes, sizeof bytes, nullptr));
}

SecretScalar from_bn(const BIGNUM* value) {
  unsigned char bytes[40] = {};
  // Pads with zeros to 40 bytes, and fails on a value that needs more.
  if (BN_bn2lebinpad(value, bytes, sizeof bytes) < 0) throw std::runtime_error("scalar too big");
  SecretScalar scalar;
  for (std::size_t i = 0; i < sizeof bytes; ++i)
    scalar.value().limb[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
  return scalar;
}

void to_limbs(const BIGNUM* value, std::uint64_t (&limbs)[4]) {
  unsigned char bytes[32];
  if (BN_bn2lebinpad(value, bytes, sizeof bytes) < 0) throw std::runtime_error("too big");
  // The array is the caller's and may hold old values, and the loop below only ORs bits in.
  for (auto& limb : limbs) limb = 0;
  for (std::size_t i = 0; i < sizeof bytes; ++i)
    limbs[i / 8] |= std::uint64_t{bytes[i]} << (8 * (i % 8));
}

namespace {

std::string coordinate_hex(const field::Fp& value) {
  unsigned char bytes[32];
  field::to_big_endian(value, bytes);
  BnPtr bn(BN_bin2bn(bytes, sizeof bytes, nullptr));
  return to_hex(bn.get());
}

// to_affine works in place, here on a batch of one, so it is given a copy and the caller's point
// keeps its form.
field::G1 affine(const Point& point) {
  field::G1 value = point.value();
  field::Fp scratch;
  field::to_affine(&value, &scratch, 1);
  return value;
}

}  // namespace

std::string x_hex(const Point& point) { return coordinate_hex(affine(point).x); }
std::string y_hex(const Point& point) { return coordinate_hex(affine(point).y); }

// The text is copied before the buffer is freed, so `result` must come from malloc and must not be
// used afterwards.
std::string take(char* result) {
  std::string text(result);
  std::free(result);
  return text;
}

std::string pair_text(const Curve& curve, const Point& point) {
  Point copy = point;
  curve.make_affine(copy);
  Text out;
  append_point(out, curve, copy);
  return std::string(out.c_str());
}

Point point_from(const Curve& curve, const std::string& pair) {
  Tokens tokens(pair);
  PointTokenReader reader(curve);
  Point point;
  reader.read_point(tokens, point);
  return point;
}

// Each single space ends a part: "a  b" gives "a", "" and "b", and an empty text gives one empty
// part.
std::vector<std::string> split_on_space(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto space = text.find(' ', start);
    parts.push_back(text.substr(start, space - start));
    if (space == std::string::npos) return parts;
    start = space + 1;
  }
}

// Pair 1 of "a b c d" is tokens 2 and 3, "c d". A text with too few tokens throws out_of_range.
std::string pair_at(const std::string& text, std::size_t i) {
  const auto tokens = split_on_space(text);
  return tokens.at(2 * i) + " " + tokens.at(2 * i + 1);
}

namespace {

// Waits on both pipes at once, so that a child filling one is not stuck while the other is being
// read. An fd of -1 is skipped by poll, which serves both an absent pipe and one that has ended.
void drain(int out_fd, int err_fd, Run& run) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open_count = (out_fd >= 0 ? 1 : 0) + (err_fd >= 0 ? 1 : 0);
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up may be reported without POLLIN; the read then returns 0 and the pipe is closed
      // below.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
}

}  // namespace

Run run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe");
  // Closed before the fork, so that no process holds a read end and the child's writes meet a
  // broken pipe.
  if (options.output_reader_gone) close(out_pipe[0]);
  const pid_t child = fork();
  if (child == 0) {
    if (options.input_kind == RunOptions::Input::kPipe) {
      dup2(in_pipe[0], 0);
    } else if (options.input_kind == RunOptions::Input::kPath) {
      const int fd = open(options.input_path.c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      dup2(fd, 0);
      close(fd);
    } else {
      close(0);
    }
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // If the child kept in_pipe[1], its own standard input would never reach end of file.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (!options.output_reader_gone) close(out_pipe[0]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // putenv keeps the pointer itself; the strings in `options` live until execv replaces the
    // process.
    for (const std::string& entry : options.environment) putenv(const_cast<char*>(entry.c_str()));
    if (options.cpu_seconds > 0) {
      const auto seconds = static_cast<rlim_t>(options.cpu_seconds);
      const rlimit limit{seconds, seconds};
      setrlimit(RLIMIT_CPU, &limit);
    }
    // execv returns only on failure. _exit leaves without flushing stdio buffers copied from the
    // parent.
    execv(args[0], args.data());
    _exit(127);
  }
  // The write ends must be closed here, or drain would wait for an end of file that never comes.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Feed the input from a writer process so that a large input cannot dead-lock with the
  // child's output.
  const pid_t feeder = fork();
  if (feeder == 0) {
    if (!options.output_reader_gone) close(out_pipe[0]);
    close(err_pipe[0]);
    // A program that exits without reading all its input then simply ends the feeder.
    signal(SIGPIPE, SIG_DFL);
    for (std::size_t round = 0; round < options.input_repeat; ++round) {
      std::size_t done = 0;
      while (done < options.input.size()) {
        const ssize_t put =
            write(in_pipe[1], options.input.data() + done, options.input.size() - done);
        if (put <= 0) _exit(0);
        done += static_cast<std::size_t>(put);
      }
    }
    _exit(0);
  }
  close(in_pipe[1]);
  Run run;
  if (options.output_reader_gone) {
    drain(-1, err_pipe[0], run);
  } else {
    drain(out_pipe[0], err_pipe[0], run);
  }
  int status = 0;
  rusage usage{};
  // Comes after the drain, since a child blocked on a full pipe would not exit. wait4 also gives
  // the resource usage of this one child.
  wait4(child, &status, 0, &usage);
  waitpid(feeder, nullptr, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.peak_kib = usage.ru_maxrss;
  return run;
}

Run run_program(const std::vector<std::string>& argv, const std::string& input) {
  RunOptions options;
  options.input = input;
  return run_program(argv, options);
}

Run run_cli(const std::vector<std::string>& args, const RunOptions& options) {
  std::vector<std::string> argv{ECTALLY_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, options);
}

Run run_cli(const std::vector<std::string>& args, const std::string& input) {
  RunOptions options;
  options.input = input;
  return run_cli(args, options);
}

namespace {
// Extends `chosen` with ever larger indices and takes each back after its branch: n = 3, t = 2
// gives {1,2}, {1,3}, {2,3}. A t of 0 gives one empty subset, a t above n none.
void add_subsets(std::size_t n, std::size_t t, std::size_t from, std::vector<std::size_t>& chosen,
                 std::vector<std::vector<std::size_t>>& out) {
  if (chosen.size() == t) {
    out.push_back(chosen);
    return;
  }
  for (std::size_t i = from; i <= n; ++i) {
    chosen.push_back(i);
    add_subsets(n, t, i + 1, chosen, out);
    chosen.pop_back();
  }
}
}  // namespace

std::vector<std::vector<std::size_t>> index_subsets(std::size_t n, std::size_t t) {
  std::vector<std::vector<std::size_t>> out;
  std::vector<std::size_t> chosen;
  add_subsets(n, t, 1, chosen, out);
  return out;
}

}  // namespace ectally::testing
