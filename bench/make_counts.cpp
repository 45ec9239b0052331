// Writes a parameter string and an aggregate whose option sums are m*g for the counts given,
// for the large-count tally benchmark: the sums are made by multiplying g, not by casting
// a billion ballots.
//   make_counts PARAMS_FILE AGGREGATE_FILE COUNT...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ectally.h"
#include "group/group.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: make_counts PARAMS_FILE AGGREGATE_FILE COUNT...\n");
    return 1;
  }
  char* params = param(9);
  const std::string params_text = params;
  std::free(params);
  ectally::Curve curve;
  ectally::TextSource source(params_text);
  ectally::TokenStream in(source);
  ectally::PointTokenReader reader(curve);
  ectally::Point g;
  reader.read_point(in, g);
  ectally::Text aggregate;
  for (int i = 3; i < argc; ++i) {
    ectally::SecretScalar m;
    m.value().limb[0] = std::strtoull(argv[i], nullptr, 10);
    ectally::Point sum;
    curve.multiply(sum, g, m);
    curve.make_affine(sum);
    if (i > 3) aggregate += ' ';
    aggregate += "AAA0 0 ";
    ectally::append_point(aggregate, curve, sum);
  }
  std::ofstream(argv[1]) << params_text;
  std::ofstream(argv[2]) << aggregate.c_str();
  return 0;
}
