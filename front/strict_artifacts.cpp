#include "front/strict_artifacts.h"

namespace ectally {
namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// No token that the check accepts is longer than a coordinate; what lies beyond this much of a
// longer one cannot change its refusal, so memory stays bounded however long a token is.
constexpr std::size_t kLongestTokenKept = 64;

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

// Whether any token of `text` has the form of a secret line.
bool holds_secret_line(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && !is_white_space(text[end])) ++end;
    const std::string_view token = text.substr(at, end - at);
    if (!token.empty() && check_artifact(ECTALLY_SECRET_LINE, token, 0).status == ECTALLY_OK)
      return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

void require_artifact(ectally_artifact kind, const char* text, std::int32_t option_count) {
  Verdict verdict = check_artifact(kind, text, option_count);
  if (verdict.status != ECTALLY_OK) throw StrictRefusal{std::move(verdict)};
}

StrictArtifacts::StrictArtifacts(ByteSource& input, ectally_artifact kind,
                                 std::int32_t option_count, const char* argument,
                                 const char* artifact)
    : input_(input),
      kind_(kind),
      option_count_(option_count),
      argument_(argument),
      artifact_(artifact),
      tokens_per_artifact_(tokens_of(kind, option_count)),
      space_ends_artifact_(kind == ECTALLY_PARTIAL) {}

std::string_view StrictArtifacts::next_piece() {
  if (ended_) return {};
  const std::string_view piece = input_.next_piece();
  for (char c : piece) take(c);
  if (piece.empty()) {
    // The end is handed on only once the last artifact has been checked.
    ended_ = true;
    if (!collected_.empty()) finish_artifact();
    if (artifacts_ == 0) refuse(std::string("no ") + artifact_);
  }
  return piece;
}

void StrictArtifacts::finish() {
  while (!next_piece().empty()) {
  }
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

void StrictArtifacts::check_collected() {
  const Verdict verdict = check_artifact(kind_, collected_, option_count_, nullptr, &context_);
  if (verdict.status != ECTALLY_OK) refuse(without_name(verdict.message));
}

void StrictArtifacts::finish_artifact() {
  check_collected();
  collected_.clear();
  tokens_ = 0;
  ++artifacts_;
}

void StrictArtifacts::refuse(const std::string& problem) {
  const std::string where = std::string(argument_) + ": ";
  if (collected_.empty() && tokens_ == 0) throw StrictRefusal{{ECTALLY_E_INVALID, where + problem}};
  const std::string artifact = where + artifact_ + " " + std::to_string(artifacts_ + 1) + ": ";
  // A key share given whole puts its secret line where the next public line belongs: that
  // token is never shown.
  if (holds_secret_line(collected_)) {
    throw StrictRefusal{{ECTALLY_E_INVALID,
                         artifact + "a secret line where a " + artifact_ + " belongs (not shown)"}};
  }
  throw StrictRefusal{{ECTALLY_E_INVALID, artifact + problem}};
}

}  // namespace ectally
