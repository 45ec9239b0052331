#pragma once
// The static files of the results page (board/ in the source tree), built into the library.

#include <string_view>

namespace ectally::record {

struct BoardAsset {
  std::string_view name;  // "index.html", "board.css", "lookup.js"
  std::string_view bytes;
};

const BoardAsset* board_assets_begin();
const BoardAsset* board_assets_end();

}  // namespace ectally::record
