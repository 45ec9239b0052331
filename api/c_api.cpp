// The exported C functions: each reads its text arguments in place as token streams of their
// own, runs the operation and copies the result out. Library errors stop here.
#include "api/call_arguments.h"
#include "api/error_stop.h"
#include "api/result_text.h"
#include "ectally.h"
#include "election/operations.h"

using ectally::require_text;
using ectally::TextTokens;

extern "C" {

char* param(int32_t seed_input) {
  return ectally::at_boundary("param",
                              [&] { return ectally::to_c_text(ectally::param(seed_input)); });
}

char* keygen(const char* params) {
  return ectally::at_boundary("keygen", [&] {
    // The stream reads the caller's buffer in place, so the text must stay unchanged until the
    // call returns. The last argument is the name that errors about its tokens carry.
    TextTokens params_stream(require_text(params, "keygen", "params"), "params");
    return ectally::to_c_text(ectally::keygen(params_stream));
  });
}

char* combpk(const char* params, const char* public_lines) {
  return ectally::at_boundary("combpk", [&] {
    // Each argument gets a stream of its own, so a text that ends too early is not filled up with
    // tokens from the start of the next one.
    TextTokens params_stream(require_text(params, "combpk", "params"), "params");
    TextTokens lines_stream(require_text(public_lines, "combpk", "public_lines"), "public_lines");
    return ectally::to_c_text(ectally::combpk(params_stream, lines_stream));
  });
}

char* enc(const char* params, const char* joint_key, int32_t choice, int32_t option_count) {
  return ectally::at_boundary("enc", [&] {
    TextTokens params_stream(require_text(params, "enc", "params"), "params");
    TextTokens key_stream(require_text(joint_key, "enc", "joint_key"), "joint_key");
    // The choice and the option count go on as they came: nothing at this boundary checks their
    // range.
    return ectally::to_c_text(ectally::enc(params_stream, key_stream, choice, option_count));
  });
}

char* addec(const char* ballots, int32_t option_count) {
  return ectally::at_boundary("addec", [&] {
    // addec takes a byte source and not a token stream, so the text is wrapped without an argument
    // name.
    ectally::TextSource ballots_text(require_text(ballots, "addec", "ballots"));
    return ectally::to_c_text(ectally::addec(ballots_text, option_count, 0));
  });
}

char* dec(const char* secret, const char* aggregate) {
  return ectally::at_boundary("dec", [&] {
    // The secret does not become a token stream: after the null check, secret_text finds its
    // length without branching on its characters, and dec gets a view of the caller's own buffer.
    const char* secret_line = require_text(secret, "dec", "secret");
    TextTokens aggregate_stream(require_text(aggregate, "dec", "aggregate"), "aggregate");
    return ectally::to_c_text(ectally::dec(ectally::secret_text(secret_line), aggregate_stream));
  });
}

char* tally(const char* params, const char* aggregate, const char* partials, int32_t option_count) {
  return ectally::at_boundary("tally", [&] {
    // The streams are built one statement after the other, so when several arguments are NULL the
    // first in the parameter order is the one reported.
    TextTokens params_stream(require_text(params, "tally", "params"), "params");
    TextTokens aggregate_stream(require_text(aggregate, "tally", "aggregate"), "aggregate");
    TextTokens partials_stream(require_text(partials, "tally", "partials"), "partials");
    return ectally::to_c_text(
        ectally::tally(params_stream, aggregate_stream, partials_stream, option_count));
  });
}

}  // extern "C"
