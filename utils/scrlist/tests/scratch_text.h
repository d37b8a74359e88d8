// A text form of KELO's binary scratch files KELO.SC1, KELO.SC2 and KELO.SC4
// for test inputs: the sequential record files are built from it through
// common/scratch_records and the platform's sequential units, so no binary
// file is kept with the tests.
//
// Each keyword starts one record; its values follow, separated by blanks or
// line ends; '#' starts a comment. Texts are single words, "--" for blanks.
//
//   SC1HEAD name mat mt detsiz1 detsiz2 covnam covthc1 covthc2 anisot jfirst
//   SC1GROUP ithr v(1) ... v(NG)
//   SC2SECT irec mat mf mt
//   SC4REQ ireq name detsiz1 detsiz2 covnam covthc1 covthc2 anisot
//   SC4SIZE n ncol
//   REALS v1 v2 ...            a record of 32-bit reals (SC1FINE, SC4GRID, SC4ROW)
//   RAMP n first step          REALS of the n values first + k x step, k = 0 .. n-1
//                              (computed in 64 bits, then rounded to 32)
//   RAW b1 b2 ...              a record of these bytes (damaged records)
//   TRUNCATE n                 after the records: the file cut to n bytes
// A text without records gives an empty file, as KELO leaves one it never wrote.
#pragma once

#include <filesystem>
#include <string_view>

namespace scrlist_test {

void build_scratch(std::string_view text, const std::filesystem::path& file);

// For every file NAME.txt below dir: builds NAME at the same place below
// workdir. A missing dir does nothing.
void build_scratch_files(const std::filesystem::path& dir, const std::filesystem::path& workdir);

}  // namespace scrlist_test
