/*
 * Writes a trustee's secret as text, one item a line, and parses such text back into a
 * TrusteeSecret. read_trustee_secret loads the file and hands it to read_trustee_secret_text,
 * where a Reader moves forward through the bytes: the name at the start of a line picks the
 * branch, and the branch takes the values. secret_text and that parser spell the same item names,
 * so a change in one needs the same change in the other. read_secret_line_file stands apart, for a
 * file that holds one bare secret line.
 */
#include "steps/trustee_secret.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>

#include "base/atomic_file.h"
#include "base/constant_time.h"
#include "base/secret_file.h"
#include "group/radix64.h"
#include "group/secret_scalar.h"
#include "proof/strict_text.h"
#include "steps/election_proofs.h"

namespace ectally::steps {
namespace {

// The space belongs to the written form: the parser compares the name without it and then consumes
// it with space().
constexpr char kHeader[] = "ectally-trustee ";
constexpr std::size_t kScalarDigits = 44;

void append_secret_scalar(Text& out, const proof::Scalar& value) {
  const SecretScalar wide = proof::scalar_to_secret(value);
  append_secret_radix64(out, wide);
}

[[noreturn]] void not_a_secret_file(const std::string& path, std::size_t line,
                                    const std::string& why) {
  refuse(ECTALLY_E_INVALID, path + " line " + std::to_string(line) + ": " + why);
}

proof::Scalar read_secret_scalar(std::string_view token, const std::string& path,
                                 std::size_t line) {
  if (token.size() != kScalarDigits) not_a_secret_file(path, line, "not a secret scalar");
  SecretScalar wide;
  try {
    read_radix64(token, wide);
  } catch (const LibraryError& error) {
    // Running out of memory says nothing about the file, so it passes through. Other decoding
    // errors are replaced by a fixed message that quotes nothing of the token.
    if (error.kind() == LibraryError::Kind::kOutOfSpace) throw;
    not_a_secret_file(path, line, "not a secret scalar");
  }
  return proof::scalar_from_secret(wide);
}

// Whether the byte at `at` is `c`. Every byte of a secret file is taken for a secret's: this is
// all that is looked at of a byte before its item is known, and only the answer steers the
// reading, so that where the separators stand is all that a reading tells.
bool byte_is(std::string_view text, std::size_t at, char c) {
  auto is = static_cast<unsigned char>(ct::in_range(static_cast<unsigned char>(text[at]),
                                                    static_cast<unsigned char>(c),
                                                    static_cast<unsigned char>(c)) &
                                       1u);
  ct::declassify(&is, sizeof is);
  return is != 0;
}

// Whether `token` is `word`: every character compared alike, the verdict alone made public.
bool token_is(std::string_view token, std::string_view word) {
  // Leaving early on the length is harmless, since the separators already tell it. Only tokens of
  // equal length reach the character loop.
  if (token.size() != word.size()) return false;
  std::uint32_t differ = 0;
  for (std::size_t i = 0; i < word.size(); ++i)
    differ |= static_cast<std::uint32_t>(static_cast<unsigned char>(token[i]) ^
                                         static_cast<unsigned char>(word[i]));
  // One differing character leaves bits in `differ` that later ORs cannot clear: 'a' against 'c'
  // leaves 2, so the range test for 0 fails.
  auto same = static_cast<unsigned char>(ct::in_range(differ, 0, 0) & 1u);
  ct::declassify(&same, sizeof same);
  return same != 0;
}

// A text that the file's layout says is public (a name, a number, a published text).
std::string public_text(std::string_view text) {
  std::string out(text);
  ct::declassify(out.data(), out.size());
  return out;
}

// The file read item by item. The names and the public texts are found by their separators
// and compared whole; a secret scalar is taken by its fixed length alone, so that no branch
// depends on its digits.
class Reader {
 public:
  // Keeps a view and a reference, not copies: the text and the path must both outlive the Reader.
  Reader(std::string_view text, const std::string& path) : text_(text), path_(path) {}
  bool done() const { return at_ == text_.size(); }
  bool at_line_end() const { return at_ < text_.size() && byte_is(text_, at_, '\n'); }

  [[noreturn]] void fail(const std::string& why) const { not_a_secret_file(path_, line_, why); }

  // An item's name, or a dealer's number: up to a space or the line's end.
  std::string_view name() {
    // Stops on the separator without consuming it. The result may be empty, which matches no item
    // and is refused by the caller's branches.
    const std::size_t start = at_;
    while (at_ < text_.size() && !byte_is(text_, at_, ' ') && !byte_is(text_, at_, '\n')) ++at_;
    return text_.substr(start, at_ - start);
  }
  void space() {
    if (at_ >= text_.size() || !byte_is(text_, at_, ' '))
      fail("not an item of a trustee's secret file");
    ++at_;
  }
  std::string_view fixed(std::size_t size) {
    // `at_` never passes the end, so the subtraction cannot wrap. The bytes are taken without
    // being looked at; what follows them is checked by the next space() or end_line().
    if (text_.size() - at_ < size) fail("cut short");
    const std::string_view taken = text_.substr(at_, size);
    at_ += size;
    return taken;
  }
  proof::Scalar scalar() { return read_secret_scalar(fixed(kScalarDigits), path_, line_); }
  // The rest of a line of public text.
  std::string public_rest() {
    // Leaves the line feed for end_line(). The text is made public whole, so this must not be
    // called on a line that holds a secret.
    const std::size_t start = at_;
    while (at_ < text_.size() && !byte_is(text_, at_, '\n')) ++at_;
    return public_text(text_.substr(start, at_ - start));
  }
  void end_line() {
    if (!at_line_end()) fail("not an item of a trustee's secret file");
    ++at_;
    ++line_;
  }

 private:
  std::string_view text_;
  const std::string& path_;
  std::size_t at_ = 0;
  // Counted from 1 and raised by end_line() alone, so a refusal names the line being read.
  std::size_t line_ = 1;
};

// Returns 0 for anything but a plain number from 1 to 9999: "12" gives 12, while "012", "12345"
// and "1x" give 0. The limit of four digits also keeps std::stoul from overflowing.
std::size_t read_index(std::string_view text) {
  if (text.empty() || text.size() > 4 || text[0] == '0' ||
      text.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return std::stoul(std::string(text));
}

}  // namespace

// The first match wins if a dealer is listed twice. The pointer goes into `shares` and is invalid
// once that vector grows or is cleared.
const proof::Scalar* TrusteeSecret::share_from(std::size_t dealer) const {
  for (const auto& [from, share] : shares)
    if (from == dealer) return &share;
  return nullptr;
}

// Each part is written by its own flag or list, so whoever sets `decrypting` must also drop the
// coefficients and shares that it replaces. The text ends without a line feed, but the parser
// wants one after the last line too, so one has to be added before it is read back.
Text secret_text(const TrusteeSecret& secret) {
  Text out;
  out += kHeader;
  out += std::to_string(secret.trustee).c_str();
  out += "\nx1 ";
  out += secret.x1;
  if (secret.dealing) {
    out += "\ncoefficients";
    for (const proof::Scalar& a : secret.coefficients) {
      out += ' ';
      append_secret_scalar(out, a);
    }
    // The first pair spells out its type so that the list's element type can be deduced. The pairs
    // hold pointers, which avoids copying the texts.
    for (const auto& [name, value] :
         {std::pair<const char*, const std::string*>{"public", &secret.public_line},
          {"key-proof", &secret.key_proof},
          {"commitments", &secret.commitments},
          {"commitment-proofs", &secret.commitment_proofs}}) {
      out += '\n';
      out += name;
      out += ' ';
      out += value->c_str();
    }
  }
  // Written in the vector's order, and read back in the file's order. Neither side sorts, so the
  // ascending order is up to the code that fills `shares`.
  for (const auto& [dealer, share] : secret.shares) {
    out += ("\nshare " + std::to_string(dealer) + " ").c_str();
    append_secret_scalar(out, share);
  }
  if (secret.checked) out += "\nchecked";
  if (secret.decrypting) {
    out += "\ndecryption ";
    append_secret_scalar(out, secret.decryption);
  }
  return out;
}

TrusteeSecret read_trustee_secret(const std::string& path, std::size_t trustee) {
  Text text;
  try {
    text = read_secret_file(path, kLargestTrusteeSecret);
  } catch (const FileError& failure) {
    // A lack of memory is reported as such, not as an unreadable file.
    if (failure.error() == ENOMEM) throw std::bad_alloc();
    refuse(ECTALLY_E_READ, failure.what());
  }
  return read_trustee_secret_text({text.data(), text.size()}, path, trustee);
}

Text read_secret_line_file(const std::string& path) {
  Text secret;
  try {
    secret = read_secret_file(path);
  } catch (const FileError& failure) {
    if (failure.error() == ENOMEM) throw std::bad_alloc();
    refuse(ECTALLY_E_READ, failure.what());
  }
  if (secret.empty()) refuse(ECTALLY_E_INVALID, path + ": an empty file");
  const std::string_view text(secret.data(), secret.size());
  std::size_t size = text.size();
  // The empty file was refused above, so `size - 1` is a valid index. One final line feed is left
  // out of the count; a second one is caught by the scan below.
  if (byte_is(text, size - 1, '\n')) --size;
  // A file of a lone line feed leaves `size` 0 here, and the guard keeps `size - 1` from wrapping.
  // The length check then refuses it.
  if (size > 0 && byte_is(text, size - 1, '\r'))
    refuse(ECTALLY_E_INVALID, path + " line 1: ends with CR, a Windows line ending");
  // Whether any other byte ends a line: one verdict over every byte, made public once.
  std::uint32_t line_feeds = 0;
  // Runs to the end even after a hit, so the time taken does not tell where a line feed stands. It
  // comes before the length check so that a file of several lines gets the more helpful message.
  for (std::size_t i = 0; i < size; ++i)
    line_feeds |= ct::in_range(static_cast<unsigned char>(text[i]), '\n', '\n');
  ct::declassify(&line_feeds, sizeof line_feeds);
  if (line_feeds != 0)
    refuse(ECTALLY_E_INVALID, path +
                                  " line 2: a second line: a secret file holds the secret line "
                                  "only (a whole key share?)");
  if (size != proof::kSecretLineLength)
    refuse(ECTALLY_E_INVALID, path + " line 1: not a secret line (" + std::to_string(size) +
                                  " characters, a secret line has " +
                                  std::to_string(proof::kSecretLineLength) + ")");
  secret.resize(size);
  return secret;
}

// After the header the items may come in any order, and x1 alone is required. A repeated x1,
// decryption or public text replaces the earlier one, while repeated coefficients and shares are
// appended.
TrusteeSecret read_trustee_secret_text(std::string_view text, const std::string& path,
                                       std::size_t trustee) {
  if (text.empty()) refuse(ECTALLY_E_INVALID, path + ": an empty file");
  Reader in(text, path);
  TrusteeSecret secret;
  if (!token_is(in.name(), "ectally-trustee"))
    in.fail(
        "not the secret file of a trustee of a threshold election (a secret line of another "
        "election?)");
  in.space();
  const std::string header = in.public_rest();
  secret.trustee = read_index(header);
  // A malformed number reads as 0 and is refused here as another trustee's file, with
  // ECTALLY_E_ARGUMENT. At most 8 characters of the header are quoted.
  if (secret.trustee != trustee)
    refuse(ECTALLY_E_ARGUMENT, path + ": the secret file of trustee " + header.substr(0, 8) +
                                   ", not of trustee " + std::to_string(trustee));
  in.end_line();
  while (!in.done()) {
    const std::string_view name = in.name();
    if (token_is(name, "x1")) {
      in.space();
      const std::string_view line = in.fixed(proof::kSecretLineLength);
      secret.x1.assign(line.data(), line.size());
    } else if (token_is(name, "coefficients")) {
      secret.dealing = true;
      // Each round takes a space and 44 digits, so two coefficients fill 90 bytes after the name.
      // A bare name gives an empty list. If the text ends without a line feed, space() fails and
      // the loop ends.
      while (!in.at_line_end()) {
        in.space();
        secret.coefficients.push_back(in.scalar());
      }
    } else if (token_is(name, "share")) {
      in.space();
      const std::size_t dealer = read_index(public_text(in.name()));
      if (dealer == 0) in.fail("not a dealer's number");
      in.space();
      secret.shares.emplace_back(dealer, in.scalar());
    } else if (token_is(name, "decryption")) {
      secret.decrypting = true;
      in.space();
      secret.decryption = in.scalar();
    } else if (token_is(name, "checked")) {
      secret.checked = true;
    } else {
      // These texts do not set `dealing`; the coefficients line alone does.
      std::string* value = token_is(name, "public")              ? &secret.public_line
                           : token_is(name, "key-proof")         ? &secret.key_proof
                           : token_is(name, "commitments")       ? &secret.commitments
                           : token_is(name, "commitment-proofs") ? &secret.commitment_proofs
                                                                 : nullptr;
      if (value == nullptr) in.fail("no item of a trustee's secret file");
      // A name with nothing after it gives an empty text. Otherwise one space is skipped and any
      // further spaces belong to the value.
      if (!in.at_line_end()) in.space();
      *value = in.public_rest();
    }
    // Shared by all branches, so extra characters after `checked`, a scalar or the x1 line are
    // refused.
    in.end_line();
  }
  if (secret.x1.empty()) refuse(ECTALLY_E_INVALID, path + ": no x1 line");
  return secret;
}

}  // namespace ectally::steps
