// A C++ host built with find_package(ectally CONFIG) against an installed ectally only: a
// whole election of three trustees and four voters over three options, through the safe
// calls. Exit status 0 when the tally is "2 0 2".
#include <ectally_safe.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs one safe call and hands back its text, or throws its message.
template <class Call>
std::string call(Call&& safe_call) {
  char* result = nullptr;
  ectally_error error;
  if (safe_call(&result, &error) != ECTALLY_OK) throw std::runtime_error(error.message);
  std::string text(result);
  ectally_free(result);
  return text;
}

}  // namespace

int main() {
  try {
    const std::string params =
        call([](char** r, ectally_error* e) { return ectally_param(2, r, e); });
    std::vector<std::string> secrets;
    std::string lines;
    for (int t = 0; t < 3; ++t) {
      const std::string share =
          call([&](char** r, ectally_error* e) { return ectally_keygen(params.c_str(), r, e); });
      lines += share.substr(0, share.find('\n')) + "\n";
      secrets.push_back(share.substr(share.find('\n') + 1));
    }
    const std::string joint_key = call([&](char** r, ectally_error* e) {
      return ectally_combpk(params.c_str(), lines.c_str(), r, e);
    });
    std::string ballots;
    for (int choice : {1, 3, 3, 1}) {
      ballots += call([&](char** r, ectally_error* e) {
                   return ectally_enc(params.c_str(), joint_key.c_str(), choice, 3, r, e);
                 }) +
                 "\n";
    }
    const std::string aggregate =
        call([&](char** r, ectally_error* e) { return ectally_addec(ballots.c_str(), 3, r, e); });
    std::string partials;
    for (const std::string& secret : secrets) {
      partials += call([&](char** r, ectally_error* e) {
        return ectally_dec(secret.c_str(), aggregate.c_str(), r, e);
      });
    }
    const std::string counts = call([&](char** r, ectally_error* e) {
      return ectally_tally(params.c_str(), aggregate.c_str(), partials.c_str(), 3, r, e);
    });
    std::cout << "ectally " << ECTALLY_VERSION_STRING << ": " << counts << "\n";
    return counts == "2 0 2" ? 0 : 1;
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
}
