// Aggregation on worker threads against the one sequential reader: for any ballots text, any
// option count, any run size and any size of the pieces the text arrives in, the same
// aggregate or the same error, word for word.
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "fuzz/fuzz_input.h"

namespace {

// Hands the text out in pieces of a fixed size.
class Pieces final : public ectally::ByteSource {
 public:
  Pieces(const std::string& text, std::size_t size) : text_(text), size_(size) {}
  std::string_view next_piece() override {
    const std::size_t n = std::min(size_, text_.size() - at_);
    at_ += n;
    return {text_.data() + at_ - n, n};
  }

 private:
  const std::string& text_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::string outcome(const std::function<ectally::Text()>& aggregate) {
  try {
    return std::string(aggregate().c_str());
  } catch (const ectally::LibraryError& error) {
    return error.report() + error.where();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ectally::fuzz::FuzzInput input(data, size);
  const std::int32_t options = input.small_int(1, 3);
  const auto run_bytes = static_cast<std::size_t>(input.small_int(1, 400));
  const auto piece_size = static_cast<std::size_t>(input.small_int(1, 64));
  const std::string text = input.texts(1)[0];
  const std::string sequential = outcome([&] {
    ectally::TextSource source(text);
    ectally::TokenStream in(source, "ballots");
    return ectally::addec(in, options);
  });
  const std::string parallel = outcome([&] {
    Pieces source(text, piece_size);
    return ectally::addec(source, options, 3, run_bytes);
  });
  if (parallel != sequential) {
    std::fprintf(
        stderr, "options %d, runs of %zu bytes, pieces of %zu\nsequential: %s\nparallel:   %s\n",
        static_cast<int>(options), run_bytes, piece_size, sequential.c_str(), parallel.c_str());
    std::abort();
  }
  return 0;
}
