/*
 * Turns a trustee's secret state into lines of text and back. secret_text writes a numbered
 * header, x1, the dealing items, the shares and the optional last items; read_trustee_secret takes
 * the items after the header in whatever order they come and refuses the file at the first line it
 * cannot accept. Both functions spell out the item names, so a change to one needs the same change
 * in the other. secret_text leaves off the final line feed that the reader insists on, so it has
 * to be added before the text is stored.
 */
#include "api/trustee_secret.h"

#include <exception>

#include "api/election_proofs.h"
#include "base/atomic_file.h"
#include "base/secret_file.h"
#include "group/radix64.h"
#include "group/secret_scalar.h"
#include "proof/strict_text.h"

namespace ectally::steps {
namespace {

constexpr char kHeader[] = "ectally-trustee ";
constexpr std::size_t kScalarDigits = 44;

void append_secret_scalar(Text& out, const proof::Scalar& value) {
  const SecretScalar wide = proof::scalar_to_secret(value);
  append_secret_radix64(out, wide);
}

// The one line `line` of the file, split at its first space into its name and value.
struct Item {
  std::string_view name;
  std::string_view value;
};

// Only the first space splits: "share 3 abc" gives "share" and "3 abc", which a second call splits
// into "3" and "abc". A line without a space, such as "checked", is all name. Both views point
// into the text of `line`.
Item item_of(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return {line, {}};
  return {line.substr(0, space), line.substr(space + 1)};
}

// The callers' reasons are fixed texts, so the message tells where the file is wrong without
// quoting a secret.
[[noreturn]] void not_a_secret_file(const std::string& path, std::size_t line,
                                    const std::string& why) {
  refuse(ECTALLY_E_INVALID, path + " line " + std::to_string(line) + ": " + why);
}

proof::Scalar read_secret_scalar(std::string_view token, const std::string& path,
                                 std::size_t line) {
  // The length is tested before decoding, so a shorter or longer text is refused even if its
  // digits are good.
  if (token.size() != kScalarDigits) not_a_secret_file(path, line, "not a secret scalar");
  SecretScalar wide;
  try {
    read_radix64(token, wide);
  } catch (const std::exception&) {
    not_a_secret_file(path, line, "not a secret scalar");
  }
  return proof::scalar_from_secret(wide);
}

// Zero stands for "not a number", which works because a leading zero is refused: "12" gives 12,
// while "012" and "12a" give 0. At most four digits pass, so stoul cannot overflow.
std::size_t read_index(std::string_view text) {
  if (text.empty() || text.size() > 4 || text[0] == '0' ||
      text.find_first_not_of("0123456789") != std::string_view::npos)
    return 0;
  return std::stoul(std::string(text));
}

}  // namespace

// The first entry of a dealer wins. The result points into `shares`, so it holds only while that
// list is unchanged; it is null when the dealer has no entry.
const proof::Scalar* TrusteeSecret::share_from(std::size_t dealer) const {
  for (const auto& [from, share] : shares)
    if (from == dealer) return &share;
  return nullptr;
}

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
    refuse(ECTALLY_E_READ, failure.what());
  }
  if (text.empty()) refuse(ECTALLY_E_INVALID, path + ": an empty file");
  // The loop below relies on this: without a final line feed, find would give npos, end + 1 would
  // wrap to 0 and nothing would be removed, so the loop would never end.
  if (text.back() != '\n') not_a_secret_file(path, 1, "no line feed at its end");
  TrusteeSecret secret;
  std::string_view rest(text.data(), text.size());
  std::size_t number = 0;
  while (!rest.empty()) {
    ++number;
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    const Item item = item_of(line);
    if (number == 1) {
      if (item.name != "ectally-trustee")
        not_a_secret_file(path, 1,
                          "not the secret file of a trustee of a threshold election (a secret "
                          "line of another election?)");
      secret.trustee = read_index(item.value);
      // Only the first eight characters of the value are quoted, however long the header line is.
      if (secret.trustee != trustee)
        refuse(ECTALLY_E_ARGUMENT, path + ": the secret file of trustee " +
                                       std::string(item.value.substr(0, 8)) + ", not of trustee " +
                                       std::to_string(trustee));
      continue;
    }
    if (item.name == "x1") {
      if (item.value.size() != proof::kSecretLineLength)
        not_a_secret_file(path, number, "not a secret line");
      secret.x1.assign(item.value.data(), item.value.size());
    } else if (item.name == "coefficients") {
      secret.dealing = true;
      std::string_view tokens = item.value;
      while (!tokens.empty()) {
        // The last token has no space after it, so substr with npos takes all that is left. Two
        // spaces in a row yield an empty token, which read_secret_scalar refuses for its length.
        const std::size_t space = tokens.find(' ');
        secret.coefficients.push_back(read_secret_scalar(tokens.substr(0, space), path, number));
        if (space == std::string_view::npos) break;
        tokens.remove_prefix(space + 1);
      }
    } else if (item.name == "public") {
      secret.public_line = item.value;
    } else if (item.name == "key-proof") {
      secret.key_proof = item.value;
    } else if (item.name == "commitments") {
      secret.commitments = item.value;
    } else if (item.name == "commitment-proofs") {
      secret.commitment_proofs = item.value;
    } else if (item.name == "share") {
      const Item share = item_of(item.value);
      const std::size_t dealer = read_index(share.name);
      if (dealer == 0) not_a_secret_file(path, number, "not a dealer's number");
      secret.shares.emplace_back(dealer, read_secret_scalar(share.value, path, number));
    } else if (item.name == "checked") {
      secret.checked = true;
    } else if (item.name == "decryption") {
      secret.decrypting = true;
      secret.decryption = read_secret_scalar(item.value, path, number);
    } else {
      not_a_secret_file(path, number, "no item of a trustee's secret file");
    }
  }
  // Of the items after the header, only x1 is required; `number` now holds the last line's number.
  if (secret.x1.empty()) not_a_secret_file(path, number, "no x1 line");
  return secret;
}

}  // namespace ectally::steps
