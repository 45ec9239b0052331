// The exported C functions: each opens its text arguments as token streams of their own, runs
// the operation and copies the result out. Library errors stop here.
#include <sstream>
#include <string>

#include "ectally.h"
#include "election/operations.h"
#include "front/error_stop.h"
#include "front/result_text.h"
#include "group/token_reader.h"

namespace {

// Each text argument is copied into a stream of its own; the caller's text is only read.
class TextStream : public std::istringstream {
 public:
  explicit TextStream(const char* text) : std::istringstream(std::string(text)) {
    ectally::use_token_rules(*this);
  }
};

}  // namespace

extern "C" {

char* param(int32_t seed_input) {
  return ectally::at_boundary("param",
                              [&] { return ectally::toCharStr(ectally::param(seed_input)); });
}

char* keygen(const char* params) {
  return ectally::at_boundary("keygen", [&] {
    TextStream params_stream(params);
    return ectally::toCharStr(ectally::keygen(params_stream));
  });
}

char* combpk(const char* params, const char* public_lines) {
  return ectally::at_boundary("combpk", [&] {
    TextStream params_stream(params);
    TextStream lines_stream(public_lines);
    return ectally::toCharStr(ectally::combpk(params_stream, lines_stream));
  });
}

char* enc(const char* params, const char* joint_key, int32_t choice, int32_t option_count) {
  return ectally::at_boundary("enc", [&] {
    TextStream params_stream(params);
    TextStream key_stream(joint_key);
    return ectally::toCharStr(ectally::enc(params_stream, key_stream, choice, option_count));
  });
}

char* addec(const char* ballots, int32_t option_count) {
  return ectally::at_boundary("addec", [&] {
    TextStream ballots_stream(ballots);
    return ectally::toCharStr(ectally::addec(ballots_stream, option_count));
  });
}

char* dec(const char* secret, const char* aggregate) {
  return ectally::at_boundary("dec", [&] {
    TextStream aggregate_stream(aggregate);
    return ectally::toCharStr(ectally::dec(secret, aggregate_stream));
  });
}

char* tally(const char* params, const char* aggregate, const char* partials, int32_t option_count) {
  return ectally::at_boundary("tally", [&] {
    TextStream params_stream(params);
    TextStream aggregate_stream(aggregate);
    TextStream partials_stream(partials);
    return ectally::toCharStr(
        ectally::tally(params_stream, aggregate_stream, partials_stream, option_count));
  });
}

}  // extern "C"
