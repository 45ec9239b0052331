#pragma once
// enc, dec and addec the way they ran before ectally had its own arithmetic: the same token
// reading and the same texts, on OpenSSL's curve code. The benchmarks measure the gain against
// these in the same run.

#include <string>

namespace ectally::bench {

std::string reference_enc(const std::string& params, const std::string& joint_key, int choice,
                          int option_count);
std::string reference_dec(const std::string& secret, const std::string& aggregate);
std::string reference_addec(const std::string& ballots, int option_count);

}  // namespace ectally::bench
