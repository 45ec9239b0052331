#include "api/strict_artifacts.h"

#include <algorithm>
#include <memory>

#include "base/constant_time.h"
#include "base/memory.h"
#include "election/cores.h"
#include "group/point_codec.h"
#include "proof/strict_text.h"

namespace ectally {
namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// No token that the check accepts is longer than a coordinate; what lies beyond this much of a
// longer one cannot change its refusal, so memory stays bounded however long a token is.
constexpr std::size_t kLongestTokenKept = 64;
// Artifacts handed to a checking thread at once (fewer when they are long, so that the waiting
// batches stay small whatever the option count), and batches waiting per thread at most.
constexpr std::size_t kBatchArtifacts = 256;
constexpr std::size_t kBatchBytes = 256 * 1024;
constexpr std::size_t kBatchesPerChecker = 2;

std::size_t tokens_of(ectally_artifact kind, std::int32_t option_count) {
  const auto options = static_cast<std::size_t>(option_count);
  switch (kind) {
    case ECTALLY_PUBLIC_LINE:
      return 6;
    case ECTALLY_PARTIAL:
      return 2 * options;
    default:
      return 4 * options;
  }
}

// The check's message without the artifact's own name in front: "token 3 (...): ...".
std::string without_name(const std::string& message) {
  const std::size_t colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Whether any token of `text` has the form of a secret line. The text may hold a secret
// where it does not belong, so only the answer is made public.
bool holds_secret_line(std::string_view text) {
  std::uint32_t holds = proof::secret_line_token_mask(text);
  ct::declassify(&holds, sizeof holds);
  return holds != 0;
}

// The refusal of artifact `index` (from 0), whose text so far is `text`.
Verdict refusal(const char* argument, const char* artifact, std::size_t index,
                std::string_view text, const std::string& problem) {
  const std::string where =
      std::string(argument) + ": " + artifact + " " + std::to_string(index + 1) + ": ";
  // A key share given whole puts its secret line where the next public line belongs: that
  // token is never shown.
  if (holds_secret_line(text))
    return {ECTALLY_E_INVALID,
            where + "a secret line where a " + artifact + " belongs (not shown)"};
  return {ECTALLY_E_INVALID, where + problem};
}

}  // namespace

void require_artifact(ectally_artifact kind, const char* text, std::int32_t option_count) {
  Verdict verdict = check_artifact(kind, text, option_count);
  if (verdict.status != ECTALLY_OK) throw Refusal{std::move(verdict)};
}

StrictArtifacts::StrictArtifacts(ByteSource& input, ectally_artifact kind,
                                 std::int32_t option_count, const char* argument,
                                 const char* artifact, unsigned checkers, bool summing)
    : input_(input),
      kind_(kind),
      option_count_(option_count),
      argument_(argument),
      artifact_(artifact),
      tokens_per_artifact_(tokens_of(kind, option_count)),
      space_ends_artifact_(kind == ECTALLY_PARTIAL),
      summing_(summing),
      wanted_checkers_(checkers),
      checkers_(kBatchesPerChecker * std::max(checkers, 1u)) {
  if (summing_) {
    const std::size_t points = tokens_per_artifact_ / 2;
    check_memory(memory_for(points, kPointFootprint + kMaxPointText + 1), "addec");
    sums_.assign(points, Point());
  }
}

void StrictArtifacts::start_checkers() {
  started_ = true;
  // The checkers' contexts are made on this thread, where a failure is the call's to report.
  for (unsigned i = 0; i < wanted_checkers_; ++i) {
    contexts_.push_back(std::make_unique<CheckContext>());
    checker_sums_.emplace_back(sums_.size(), Point());
  }
  // Fewer threads than asked: those started check all the same, or this one does.
  const std::size_t started =
      checkers_.start(wanted_checkers_, [this](unsigned i) { check_batches(i); });
  // The reader waits for the checkers rather than holding the whole text.
  checkers_.set_capacity(kBatchesPerChecker * started);
}

StrictArtifacts::~StrictArtifacts() { stop_checkers(); }

std::string_view StrictArtifacts::next_piece() {
  if (ended_) return {};
  const std::string_view piece = input_.next_piece();
  for (char c : piece) take(c);
  if (piece.empty()) {
    // The end is handed on only once the last artifact has been checked or queued.
    ended_ = true;
    if (!collected_.empty()) finish_artifact();
    if (artifacts_ == 0)
      throw Refusal{{ECTALLY_E_INVALID, std::string(argument_) + ": no " + artifact_}};
  }
  return piece;
}

void StrictArtifacts::finish() {
  while (!next_piece().empty()) {
  }
  submit_batch();
  stop_checkers();
  throw_first_refusal();
}

void StrictArtifacts::refuse_what_was_read() {
  submit_batch();
  stop_checkers();
  throw_first_refusal();
  if (!collected_.empty()) check_collected();
}

void StrictArtifacts::take(char c) {
  if (!is_white_space(c)) {
    if (!in_token_) {
      in_token_ = true;
      token_length_ = 0;
      ++tokens_;
    }
    if (++token_length_ <= kLongestTokenKept) collected_.push_back(c);
    return;
  }
  if (collected_.empty()) return;  // white space between artifacts
  const bool ends_token = in_token_;
  in_token_ = false;
  if (ends_token && tokens_ == tokens_per_artifact_) {
    if (space_ends_artifact_) collected_.push_back(c);
    finish_artifact();
    return;
  }
  collected_.push_back(c);
  // Inside an artifact only one space may separate tokens: anything else is refused at once,
  // before more white space piles up.
  if (c != ' ' || !ends_token) check_collected();
}

void StrictArtifacts::check_collected(bool complete) {
  const bool adding = complete && summing_;
  const Verdict verdict =
      check_artifact(kind_, collected_, option_count_, adding ? &points_ : nullptr, &context_);
  if (verdict.status != ECTALLY_OK) refuse(without_name(verdict.message));
  if (adding) add_pairs(context_.curve, sums_, points_);
}

Verdict StrictArtifacts::check_whole(const std::string& text, const CheckContext& context,
                                     std::vector<Point>& points, std::vector<Point>& sums) const {
  Verdict verdict =
      check_artifact(kind_, text, option_count_, summing_ ? &points : nullptr, &context);
  if (verdict.status == ECTALLY_OK && summing_) add_pairs(context.curve, sums, points);
  return verdict;
}

Text StrictArtifacts::sum_text() {
  for (std::vector<Point>& sums : checker_sums_) add_pairs(context_.curve, sums_, sums);
  checker_sums_.clear();
  Text out;
  reserve_text(out, sums_.size() * (kMaxPointText + 1), "addec");
  append_points(out, context_.curve, sums_);
  return out;
}

void StrictArtifacts::finish_artifact() {
  // Threads of their own check whole artifacts once there are more than a batch of them.
  if (wanted_checkers_ <= 1 || (started_ && checkers_.threads() == 0)) {
    check_collected(true);
  } else {
    if (batch_.artifacts.empty()) batch_.first = artifacts_;
    batch_.bytes += collected_.size();
    batch_.artifacts.push_back(std::move(collected_));
    if (batch_.artifacts.size() == kBatchArtifacts || batch_.bytes >= kBatchBytes) submit_batch();
  }
  collected_.clear();
  tokens_ = 0;
  ++artifacts_;
}

void StrictArtifacts::submit_batch() {
  if (batch_.artifacts.empty()) return;
  if (!started_) start_checkers();
  if (checkers_.threads() == 0) {
    // No thread could be started: the batch is checked here.
    for (std::size_t i = 0; i < batch_.artifacts.size(); ++i) {
      const std::string& text = batch_.artifacts[i];
      const Verdict verdict = check_whole(text, context_, points_, sums_);
      if (verdict.status != ECTALLY_OK) {
        throw Refusal{
            refusal(argument_, artifact_, batch_.first + i, text, without_name(verdict.message))};
      }
    }
    batch_ = Batch{};
    return;
  }
  checkers_.push(std::move(batch_));
  batch_ = Batch{};
}

void StrictArtifacts::check_batches(std::size_t checker) {
  const CheckContext& context = *contexts_[checker];
  std::vector<Point>& sums = checker_sums_[checker];
  std::vector<Point> points;
  while (std::optional<Batch> next = checkers_.pop()) {
    const Batch& batch = *next;
    std::optional<std::pair<std::size_t, Verdict>> refused;
    try {
      for (std::size_t i = 0; i < batch.artifacts.size() && !refused; ++i) {
        const std::string& text = batch.artifacts[i];
        const Verdict verdict = check_whole(text, context, points, sums);
        if (verdict.status != ECTALLY_OK) {
          refused.emplace(batch.first + i, refusal(argument_, artifact_, batch.first + i, text,
                                                   without_name(verdict.message)));
        }
      }
    } catch (...) {
      // The check allocates, and nothing else can fail in it.
      refused.emplace(batch.first,
                      Verdict{ECTALLY_E_OUT_OF_MEMORY, std::string(argument_) + ": Out of space"});
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (refused && (!first_refused_ || refused->first < first_refused_->first))
      first_refused_ = std::move(refused);
  }
}

void StrictArtifacts::stop_checkers() { checkers_.join(); }

void StrictArtifacts::throw_first_refusal() {
  if (first_refused_) throw Refusal{std::move(first_refused_->second)};
}

void StrictArtifacts::refuse(const std::string& problem) {
  // An artifact before this one, still being checked, may be the first refused.
  Verdict verdict = refusal(argument_, artifact_, artifacts_, collected_, problem);
  submit_batch();
  stop_checkers();
  throw_first_refusal();
  throw Refusal{std::move(verdict)};
}

}  // namespace ectally
