// The input deck's record scanner and what the deck readers share, on a
// fuzzed deck written into the working directory: the card-number test with
// its 72-column copy (DECKUNIT), the scan of every significant record
// (NEXTREC, both variants), the classification of each as a detector record,
// the keyword tests, and the completion and normalisation of uncertainty
// matrices and the flux conversion on values taken from the deck's bytes.
//
// Input: two control bytes (bit 0 lskip, bit 1 the adjustment program's
// variant, bits 2-7 the matrix order; the second the matrix layout and the
// flux unit), then the deck.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/deck_flux.h"
#include "common/deck_matrix.h"
#include "common/deck_scanner.h"
#include "common/detector_record.h"
#include "common/io/io.h"
#include "fuzz_support.h"

namespace {

constexpr int kDeck = 8;
constexpr int kLog = 6;

void check_record(const common::DetRecord& r) {
  FUZZ_CHECK(r.token.size() == 12 && r.name8.size() == 8);
  for (const auto& t : r.tokens) {
    FUZZ_CHECK(t.icol >= 1 && t.len >= 1 && t.icol + t.len - 1 <= 80);
    FUZZ_CHECK(t.text.size() == 12);
    if (t.kind == common::DetToken::Cover) FUZZ_CHECK(t.cover.size() == 2);
  }
  if (r.first == common::DetRecord::EndOfSection) FUZZ_CHECK(r.tokens.empty());
}

template <class T>
bool same(T a, T b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
void matrices(common::MatLayout lay, common::FluxUnit unit, int n, fuzz::Input in) {
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  std::vector<T> values(static_cast<std::size_t>(common::layout_values(lay, n)) +
                        static_cast<std::size_t>(n));
  // The values are the deck's own bytes taken as numbers: every kind of
  // real turns up, NaN, infinities and subnormals among them.
  for (std::size_t k = 0; k < values.size() && in.size() >= sizeof(T); ++k) {
    std::memcpy(&values[k], in.data(), sizeof(T));
    for (std::size_t b = 0; b < sizeof(T); ++b) in.byte();
  }
  std::vector<T> c(nn, T(0)), s(static_cast<std::size_t>(n), T(0));
  const std::span<const T> v(values);
  common::fill_from_layout<T>(lay, n, v, c);
  common::complete_matrix<T>(lay, n, c);
  for (int i = 1; i <= n; ++i) {
    for (int r = 1; r <= n; ++r) {
      const T x = c[static_cast<std::size_t>((i - 1) * n + (r - 1))];
      const T y = c[static_cast<std::size_t>((r - 1) * n + (i - 1))];
      if (lay != common::MatLayout::Quadr) FUZZ_CHECK(same(x, y));
    }
  }
  auto failed = common::normalise_correlation<T>(lay, n, c);
  for (const auto& f : failed) FUZZ_CHECK(f.i >= 1 && f.i <= n && f.r >= 1 && f.r <= f.i);

  std::fill(c.begin(), c.end(), T(0));
  common::fill_mix_from_layout<T>(lay, n, v, s, c);
  common::rel_deviations<T>(n, c, s);
  failed = common::normalise_rel<T>(lay, n, c, s);
  for (const auto& f : failed) FUZZ_CHECK(f.i >= 1 && f.i <= n && f.r >= 1 && f.r <= f.i);

  // Flux block: n - 1 groups over n boundaries.
  std::vector<T> e(values.begin(), values.begin() + n);
  std::vector<T> phi(values.end() - n, values.end());
  const auto conv = common::convert_flux<T>(unit, n - 1, e, phi);
  for (int k : conv.nonpositive) FUZZ_CHECK(k >= 1 && k <= n - 1);
  for (int k : conv.skipped) FUZZ_CHECK(k >= 1 && k <= n - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  const std::uint8_t c1 = in.byte();
  const std::uint8_t c2 = in.byte();
  const bool lskip = (c1 & 1) != 0;
  const auto variant = (c1 & 2) != 0 ? common::ScanVariant::Fluxad : common::ScanVariant::Kelo;
  ws.put("DECK.DAT", in.data(), in.size());
  std::size_t bound = 2;  // records of the deck, at most
  for (std::size_t k = 0; k < in.size(); ++k) bound += in.data()[k] == '\n' ? 1 : 0;

  try {
    io::Units units(ws.system());
    units.open_text(kDeck, "DECK.DAT", io::Status::Old);
    units.open_text(kLog, "SCAN.LOG", io::Status::New);
    units.open_text(common::kDeckCopyUnit, "DECKCOPY", io::Status::Scratch);
    int iuse = 0;
    common::DECKUNIT(units, lskip, kDeck, iuse);
    FUZZ_CHECK(iuse == kDeck || (iuse == common::kDeckCopyUnit && !lskip));
    std::string line;
    bool leof = false;
    for (std::size_t k = 0;; ++k) {
      FUZZ_CHECK(k <= bound);  // the scan ends with the deck
      common::NEXTREC(variant, units, iuse, line, kLog, leof);
      if (leof) break;
      FUZZ_CHECK(line.size() == 80 && line[0] != '*');
      // The library preparation program normalises after the shift, so a
      // comma or an apostrophe in front becomes a blank in column 1.
      if (variant == common::ScanVariant::Fluxad) FUZZ_CHECK(line[0] != ' ');
      check_record(common::classify_detector_record(line));
      (void)common::mat_layout(std::string_view(line).substr(0, 5));
      (void)common::flux_unit(std::string_view(line).substr(0, 5));
    }
    if (iuse == common::kDeckCopyUnit) {
      // The copy holds the deck cut to 72 columns.
      units.text(iuse).rewind();
      std::string copy;
      while (units.text(iuse).next_line(copy)) FUZZ_CHECK(copy.size() == 72);
    }
  } catch (const io::IoFailure&) {
    // The run would end here with its one line on the console.
  }

  const int n = 1 + (c1 >> 2) % 12;
  const auto lay = static_cast<common::MatLayout>(c2 % 3);
  const auto unit = static_cast<common::FluxUnit>((c2 >> 2) % 3);
  matrices<float>(lay, unit, n, in);
  matrices<double>(lay, unit, n, in);
  return 0;
}
