// The exported C functions: each reads its text arguments in place as token streams of their
// own, runs the operation and copies the result out. Library errors stop here.
#include "ectally.h"
#include "election/operations.h"
#include "front/error_stop.h"
#include "front/result_text.h"
#include "group/byte_source.h"
#include "group/token_stream.h"

namespace {

// A caller's text read as a token stream, in place: the text is only read, never copied.
class TextTokens {
 public:
  explicit TextTokens(const char* text) : source_(text), tokens_(source_) {}
  operator ectally::TokenStream&() { return tokens_; }

 private:
  ectally::TextSource source_;
  ectally::TokenStream tokens_;
};

}  // namespace

extern "C" {

char* param(int32_t seed_input) {
  return ectally::at_boundary("param",
                              [&] { return ectally::toCharStr(ectally::param(seed_input)); });
}

char* keygen(const char* params) {
  return ectally::at_boundary("keygen", [&] {
    TextTokens params_stream(params);
    return ectally::toCharStr(ectally::keygen(params_stream));
  });
}

char* combpk(const char* params, const char* public_lines) {
  return ectally::at_boundary("combpk", [&] {
    TextTokens params_stream(params);
    TextTokens lines_stream(public_lines);
    return ectally::toCharStr(ectally::combpk(params_stream, lines_stream));
  });
}

char* enc(const char* params, const char* joint_key, int32_t choice, int32_t option_count) {
  return ectally::at_boundary("enc", [&] {
    TextTokens params_stream(params);
    TextTokens key_stream(joint_key);
    return ectally::toCharStr(ectally::enc(params_stream, key_stream, choice, option_count));
  });
}

char* addec(const char* ballots, int32_t option_count) {
  return ectally::at_boundary("addec", [&] {
    TextTokens ballots_stream(ballots);
    return ectally::toCharStr(ectally::addec(ballots_stream, option_count));
  });
}

char* dec(const char* secret, const char* aggregate) {
  return ectally::at_boundary("dec", [&] {
    TextTokens aggregate_stream(aggregate);
    return ectally::toCharStr(ectally::dec(secret, aggregate_stream));
  });
}

char* tally(const char* params, const char* aggregate, const char* partials, int32_t option_count) {
  return ectally::at_boundary("tally", [&] {
    TextTokens params_stream(params);
    TextTokens aggregate_stream(aggregate);
    TextTokens partials_stream(partials);
    return ectally::toCharStr(
        ectally::tally(params_stream, aggregate_stream, partials_stream, option_count));
  });
}

}  // extern "C"
