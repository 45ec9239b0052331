#include "record/board_assets.h"

#include <iterator>

namespace ectally::record {
namespace {

// The arrays are made from board/ when the build is configured. A build that writes no board
// (the booth's WebAssembly module) has none, and no page to write.
#if __has_include("ectally_board_assets.inc")
#include "ectally_board_assets.inc"
const BoardAsset* const kFirst = std::begin(kAssets);
const BoardAsset* const kEnd = std::end(kAssets);
#else
const BoardAsset* const kFirst = nullptr;
const BoardAsset* const kEnd = nullptr;
#endif

}  // namespace

const BoardAsset* board_assets_begin() { return kFirst; }
const BoardAsset* board_assets_end() { return kEnd; }

}  // namespace ectally::record
