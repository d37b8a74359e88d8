// READDECK: the deck from the record after the size record to END.
#include "libprep/deck_reader.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "common/deck_flux.h"
#include "common/deck_matrix.h"
#include "common/deck_scanner.h"
#include "common/error_log.h"
#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/text.h"
#include "libprep/kelodims.h"

namespace kelo {

namespace {

using common::kPageBreak;

class DeckReader {
 public:
  DeckReader(DeckJob& job, std::int32_t ilog, std::int32_t iuse)
      : job_(job),
        ilog_(ilog),
        iuse_(iuse),
        log_(job.units.text(ilog)),
        out_(job.units.text(kUnitList)),
        lff_(ilog == kUnitNull) {}

  common::ErrorLevel& ier() { return ier_; }
  layout::Sink& log() { return log_; }
  layout::Sink& out() { return out_; }
  std::int32_t iuse() const { return iuse_; }
  void set_iuse(std::int32_t u) { iuse_ = u; }

  // The next significant record; the end of the deck is a read error.
  // Every step below returns false once the reading has to stop (the
  // message written, the level set).
  bool next() {
    bool leof = false;
    common::NEXTREC(common::ScanVariant::Kelo, job_.units, iuse_, line_, ilog_, leof);
    return !leof || read_error();
  }
  std::string key(std::size_t n) const { return line_.substr(0, n); }
  void echo_key(const std::string& k) { layout::write(log_, "(/1X,A)", k); }

  // One free-form read of a numeric block from the deck.
  bool read_values(std::span<float> v) {
    layout::TargetList t;
    for (float& x : v) t.add(x);
    return layout::read_free_items(job_.units.text(iuse_), t.list) == layout::FreeStatus::Ok ||
           read_error();
  }
  // The record after the last one read, as it stands (a spectrum title).
  bool read_text(std::string& text) {
    std::string s;
    if (!job_.units.text(iuse_).next_line(s)) return read_error();
    text = common::pad(s, kTitleLen);
    return true;
  }

  // A message about a value: the listing gets a page of its own for them
  // when the input log does not already separate them.
  template <class... A>
  void value_msg(int code, std::string_view layout, const A&... args) {
    if (lff_) {
      layout::write(out_, "(A)", kPageBreak);
      lff_ = false;
    }
    ier_ |= job_.log.raise(code, out_, layout, args...);
  }

  bool keyword_error(const std::string& key) {
    ier_ |= job_.log.raise(23, out_, "(/\" ??? 23 ??? KEYWORD ERROR: \",A)", key);
    return false;
  }
  bool read_error() {
    layout::write(out_, "(\" ??? 45 ??? DOS ERROR READING THE USER'S INPUT\")");
    job_.log.ERRREC(45);
    ier_ = common::ErrorLevel(45);
    return false;
  }

  // An uncertainty block opened by key3 (STD, MIX or REL) over n quantities:
  // the standard deviations into s, the matrix (column-major, n x n) into c,
  // echoed as read. normalise() then completes and normalises it.
  bool block(const std::string& key3, int n, std::span<float> s, std::span<float> c) {
    const auto nn = static_cast<std::size_t>(n);
    common::MatLayout lay = common::MatLayout::Quadr;
    auto layout_record = [&]() {
      if (!next()) return false;
      const std::string key5 = key(5);
      echo_key(key5);
      const std::optional<common::MatLayout> l = common::mat_layout(key5);
      if (!l) return keyword_error(key5);
      lay = *l;
      return true;
    };
    // Echo of the matrix values, column by column, as given.
    auto echo_columns = [&](std::span<const float> vals, bool with_s) {
      std::size_t at = 0;
      for (int i = 1; i <= n; ++i) {
        if (with_s) layout::write(log_, "(12F10.3)", vals[at++]);
        const common::RowRange rr = common::layout_rows(lay, n, i);
        const auto m = static_cast<std::size_t>(rr.last - rr.first + 1);
        layout::write(log_, "(12F10.3)", vals.subspan(at, m));
        at += m;
      }
    };

    std::vector<float> vals;
    rel_ = key3 == "REL";
    if (key3 == "STD") {
      if (!read_values(s.first(nn))) return false;
      layout::write(log_, "(12F10.3)", s.first(nn));
    }
    if (!layout_record()) return false;
    const auto nv = static_cast<std::size_t>(common::layout_values(lay, n));
    const bool mix = key3 == "MIX";
    vals.assign(mix ? nn + nv : nv, 0.0f);
    if (!read_values(vals)) return false;
    echo_columns(vals, mix);
    if (mix) {
      common::fill_mix_from_layout<float>(lay, n, vals, s, c);
    } else {
      common::fill_from_layout<float>(lay, n, vals, c);
    }
    if (rel_) common::rel_deviations<float>(n, c, s);
    lay_ = lay;
    return true;
  }
  // The normalisation of the block just read (after its deviations were
  // tested, as the listing shows them in that order).
  std::vector<common::MatFailure<float>> normalise(int n, std::span<float> s, std::span<float> c) {
    if (rel_) return common::normalise_rel<float>(lay_, n, c, s);
    return common::normalise_correlation<float>(lay_, n, c);
  }

 private:
  DeckJob& job_;
  std::int32_t ilog_;
  std::int32_t iuse_;
  layout::Sink& log_;
  layout::Sink& out_;
  bool lff_;
  common::ErrorLevel ier_;
  std::string line_;
  common::MatLayout lay_ = common::MatLayout::Quadr;
  bool rel_ = false;
};

bool is_block(const std::string& key3) { return key3 == "STD" || key3 == "MIX" || key3 == "REL"; }

}  // namespace

common::ErrorLevel READDECK(DeckJob& job, std::int32_t ILOG, std::int32_t ND, std::int32_t NG,
                            std::int32_t NG1, DeckData& d, std::array<float, kMaxGroups + 1>& EGRP,
                            std::string& WSPTTL, std::array<float, kSandGroups>& WSP, bool& LBUO,
                            std::int32_t IUSE, const WspDialog& WSPDLG) {
  DeckReader r(job, ILOG, IUSE);
  layout::write(r.log(), "(A)", kPageBreak);
  layout::write(r.log(), "(/\" INPUT LOG:\"/)");
  layout::write(r.log(), "(2I5)", ND, NG);

  // The stores hold what the request list and the group limit allow.
  if (ND < 0 || ND > kMaxReac) {
    r.ier() |= job.log.raise(23, r.out(),
                             "(/\" ??? 23 ??? ILLEGAL NO OF REACTIONS:\",I6,\" (AT MOST\",I3,"
                             "\")\")",
                             ND, kMaxReac);
    return r.ier();
  }
  if (NG < 1 || NG > kMaxGroups || NG1 != NG + 1) {
    r.ier() |= job.log.raise(23, r.out(),
                             "(/\" ??? 23 ??? ILLEGAL NO OF ENERGY GROUPS:\",I6,\" (AT MOST\","
                             "I4,\")\")",
                             NG, kMaxGroups);
    return r.ier();
  }
  const auto nd = static_cast<std::size_t>(ND);
  const auto ng = static_cast<std::size_t>(NG);

  std::int32_t iuse = IUSE;
  common::DECKUNIT(job.units, false, IUSE, iuse);
  r.set_iuse(iuse);

  // Detector section.
  r.ier() |= READDET(job, ILOG, iuse, ND, std::span<float>(d.AMEAS), std::span<Name8>(d.RNAME));
  if (r.ier().at_least(45)) return r.ier();

  // Activities.
  for (std::int32_t i = 1; i <= ND; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (d.AMEAS[k] <= 0.0f)
      r.value_msg(21, "(/I3,3X,A8,1P,E13.4,\" ??? 21 ??? MEANINGLESS ACTIVITY!\")", i,
                  d.RNAME[k].view(), d.AMEAS[k]);
  }

  if (!r.next()) return r.ier();
  std::string key3 = r.key(3);
  r.echo_key(key3);

  // Activity uncertainty block (optional here).
  if (is_block(key3)) {
    std::span<float> s(d.ASTD.data(), nd);
    std::span<float> c(d.ACOR.data(), nd * nd);
    if (!r.block(key3, ND, s, c)) return r.ier();
    for (std::int32_t i = 1; i <= ND; ++i) {
      const float v = s[static_cast<std::size_t>(i - 1)];
      const std::string_view name = d.RNAME[static_cast<std::size_t>(i - 1)].view();
      if (v <= 0.0f)
        r.value_msg(22, "(/I3,3X,A8,F12.5,\" ??? 22 ??? MEANINGLESS ACTIVITY STD!\")", i, name, v);
      else if (v < 1.0f || v > 10.0f)
        r.value_msg(11, "(/I3,3X,A8,F12.5,\" ??? 11 ??? CHECK THE ACTIVITY STD VALUE!\")", i, name,
                    v);
    }
    for (const auto& f : r.normalise(ND, s, c))
      r.value_msg(21, "(/2I3,F10.5,\" ??? 21 ??? MEANINGLESS CORRELATION COEFFICIENT!\")", f.i, f.r,
                  f.value);
    if (!r.next()) return r.ier();
  }

  // Group boundaries.
  std::string key5 = r.key(5);
  r.echo_key(key5);
  if (key5 != "ENLIM") {
    r.keyword_error(key5);
    return r.ier();
  }
  std::span<float> e(EGRP.data(), ng + 1);
  if (!r.read_values(e)) return r.ier();
  layout::write(r.log(), "(1P,12E10.3)", e);
  for (std::int32_t i = 1; i <= NG + 1; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    if (e[k] <= 0.0f)
      r.value_msg(22, "(/I3,1P,E11.3,\" ??? 22 ??? MEANINGLESS ENERGY!\")", i, e[k]);
    if (i > 1 && e[k - 1] >= e[k])
      r.value_msg(22, "(/I3,1P,E11.3,\" ??? 22 ??? MEANINGLESS ENERGY!\")", i, e[k]);
  }

  // Flux block (optional here).
  if (!r.next()) return r.ier();
  key5 = r.key(5);
  r.echo_key(key5);
  if (const std::optional<common::FluxUnit> unit = common::flux_unit(key5)) {
    std::span<float> phi(d.PHI.data(), ng);
    if (!r.read_values(phi)) return r.ier();
    layout::write(r.log(), "(1P,12E10.3)", phi);
    // A DFIDU value over boundaries without a logarithm stays as read:
    // those boundaries have had their message.
    const common::FluxConversion conv =
        common::convert_flux<float>(*unit, NG, std::span<const float>(e), phi);
    for (int k : conv.nonpositive)
      r.value_msg(21, "(/I3,1P,E11.3,\" ??? 21 ??? MEANINGLESS FLUX!\")", k,
                  phi[static_cast<std::size_t>(k - 1)]);
    if (!r.next()) return r.ier();
    key3 = r.key(3);
  } else {
    key3 = r.key(3);
  }

  // Flux uncertainty block (optional here).
  r.echo_key(key3);
  if (is_block(key3)) {
    std::span<float> s(d.FSTD.data(), ng);
    std::span<float> c(d.FCOR.data(), ng * ng);
    if (!r.block(key3, NG, s, c)) return r.ier();
    for (std::int32_t i = 1; i <= NG; ++i) {
      const float v = s[static_cast<std::size_t>(i - 1)];
      if (v <= 0.0f)
        r.value_msg(21, "(/I3,F10.5,\" ??? 21 ??? MEANINGLESS FLUX STD!\")", i, v);
      else if (v < 10.0f || v > 25.0f)
        r.value_msg(11, "(/I3,F10.5,\" ??? 11 ??? CHECK THE FLUX STD VALUE!\")", i, v);
    }
    for (const auto& f : r.normalise(NG, s, c))
      r.value_msg(21, "(/2I3,F10.5,\" ??? 21 ??? MEANINGLESS CORRELATION COEFFICIENT!\")", f.i, f.r,
                  f.value);
    if (!r.next()) return r.ier();
    key3 = r.key(3);
  }
  r.echo_key(key3);

  // The weighting spectrum.
  if (key3 == "END") {
    common::ErrorLevel ierr;
    if (WSPDLG) ierr = WSPDLG(WSPTTL, WSP, LBUO);
    WSPTTL = common::pad(WSPTTL, kTitleLen);
    layout::write(r.log(), "(1X,A/(1P,12E10.3))", WSPTTL, WSP);
    r.ier() |= ierr;
    return r.ier();
  }
  if (key3 == "WSP") {
    if (!r.read_text(WSPTTL) || !r.read_values(WSP)) return r.ier();
    layout::write(r.log(), "(1X,A/(1P,12E10.3))", WSPTTL, WSP);
    if (!r.next()) return r.ier();
    key3 = r.key(3);
    r.echo_key(key3);
    if (key3 == "END") return r.ier();
    if (ILOG == kUnitNull) layout::write(r.out(), "(1X,A/(1P,12E10.3))", WSPTTL, WSP);
  }
  r.keyword_error(key3);
  return r.ier();
}

}  // namespace kelo
