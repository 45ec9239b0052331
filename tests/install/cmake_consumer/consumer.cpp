// A C++ host built with find_package(ectally CONFIG) against an installed ectally only: a
// whole election of three trustees and four voters over three options. Exit status 0 when the
// tally is "2 0 2".
#include <ectally.h>
#include <ectally_version.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string take(char* result) {
  std::string text(result);
  std::free(result);
  return text;
}

}  // namespace

int main() {
  const std::string params = take(param(2));
  std::vector<std::string> secrets;
  std::string lines;
  for (int t = 0; t < 3; ++t) {
    const std::string share = take(keygen(params.c_str()));
    lines += share.substr(0, share.find('\n')) + "\n";
    secrets.push_back(share.substr(share.find('\n') + 1));
  }
  const std::string joint_key = take(combpk(params.c_str(), lines.c_str()));
  std::string ballots;
  for (int choice : {1, 3, 3, 1})
    ballots += take(enc(params.c_str(), joint_key.c_str(), choice, 3));
  const std::string aggregate = take(addec(ballots.c_str(), 3));
  std::string partials;
  for (const std::string& secret : secrets)
    partials += take(dec(secret.c_str(), aggregate.c_str()));
  const std::string counts = take(tally(params.c_str(), aggregate.c_str(), partials.c_str(), 3));
  std::cout << "ectally " << ECTALLY_VERSION_STRING << ": " << counts << "\n";
  return counts == "2 0 2" ? 0 : 1;
}
