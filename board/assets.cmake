# The results page's static files (page skeleton, style, lookup script), built into the
# library as byte arrays, so that `ectally board` needs nothing installed beside it and a
# board always carries the page of the binary that wrote it. A change to one of them configures
# again.
set(ECTALLY_BOARD_FILES index.html board.css lookup.js favicon.svg)
set(board_arrays "")
set(board_table "")
set(board_number 0)
foreach(name IN LISTS ECTALLY_BOARD_FILES)
  set(file "${CMAKE_CURRENT_LIST_DIR}/${name}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  file(READ "${file}" bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${bytes}")
  string(APPEND board_arrays "const unsigned char kFile${board_number}[] = {${bytes}0x00};\n")
  string(APPEND board_table
         "    {\"${name}\", {reinterpret_cast<const char*>(kFile${board_number}), ${size}}},\n")
  math(EXPR board_number "${board_number} + 1")
endforeach()
# Beside the generated version header, on every build's include path: record/board_assets.cpp
# includes it.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/include/ectally_board_assets.inc" CONTENT [=[
// Made by board/assets.cmake from the files of board/: do not edit.
@board_arrays@
const BoardAsset kAssets[] = {
@board_table@};
]=] @ONLY)
