// The record-layout writer: fuzzed layouts over a fixed list of items of
// every kind (integers at the edges of their range, reals with signed
// zeros, infinities, NaN and subnormals, texts, logicals). The write must end
// and only a layout's last record may be left open.
//
// A second part checks the writer against the reader: a 64-bit real written
// with 17 decimals (and a 32-bit real with 8) reads back as the same value,
// and an integer written through Iw reads back as itself.
//
// Input: two control bytes (the number of items, the first item), then
// either the layout (control byte 1 even) or 8 bytes of a number (odd).
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout/layout.h"
#include "fuzz_support.h"

namespace {

class CheckingSink final : public layout::Sink {
 public:
  void record(std::string_view, bool open) override {
    FUZZ_CHECK(!last_open_);  // an open record is a layout's last
    last_open_ = open;
  }

 private:
  bool last_open_ = false;
};

const std::vector<layout::Item>& items() {
  static const std::vector<layout::Item> list = [] {
    std::vector<layout::Item> v;
    auto i = [&v](std::int64_t x) {
      layout::Item it;
      it.kind = layout::Item::Kind::Int;
      it.i = x;
      v.push_back(it);
    };
    auto r = [&v](double x) {
      layout::Item it;
      it.kind = layout::Item::Kind::Real;
      it.r = x;
      v.push_back(it);
    };
    auto t = [&v](std::string_view s) {
      layout::Item it;
      it.kind = layout::Item::Kind::Text;
      it.s = s;
      v.push_back(it);
    };
    auto l = [&v](bool b) {
      layout::Item it;
      it.kind = layout::Item::Kind::Logical;
      it.i = b ? 1 : 0;
      v.push_back(it);
    };
    i(0);
    r(1.5);
    t("AU197G");
    i(-1);
    r(-0.0);
    r(123456.789);
    i(std::numeric_limits<std::int32_t>::max());
    r(1.0e300);
    t("");
    r(-9.87654321e-5);
    i(std::numeric_limits<std::int64_t>::min());
    r(std::numeric_limits<double>::infinity());
    l(true);
    r(std::numeric_limits<double>::quiet_NaN());
    i(std::numeric_limits<std::int64_t>::max());
    r(-std::numeric_limits<double>::infinity());
    r(std::numeric_limits<double>::denorm_min());
    t("A TEXT LONGER THAN MOST FIELDS OF THE REPORTS, SEVENTY CHARACTERS OR SO");
    r(0.5);
    l(false);
    r(static_cast<double>(3.4028235e38f));
    i(999);
    r(-2.5e-310);
    r(9.9999999999999999e99);
    return v;
  }();
  return list;
}

void round_trip(const std::uint8_t* bytes) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, bytes, 8);
  const double x = std::bit_cast<double>(bits);
  if (std::isfinite(x)) {
    const std::string s = layout::format1("(1P,E26.17E3)", x);
    double back = 0.0;
    FUZZ_CHECK(layout::read(s, "(E26.17)", layout::Blanks::Null, back));
    FUZZ_CHECK(std::bit_cast<std::uint64_t>(back) == bits);
  }
  const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  if (std::isfinite(f)) {
    const std::string s = layout::format1("(1P,E16.8E2)", f);
    float back = 0.0F;
    FUZZ_CHECK(layout::read(s, "(E16.8)", layout::Blanks::Null, back));
    FUZZ_CHECK(std::bit_cast<std::uint32_t>(back) == std::bit_cast<std::uint32_t>(f));
  }
  const auto n = static_cast<std::int32_t>(bits >> 32);
  const std::string s = layout::format1("(I11)", n);
  std::int32_t back = 0;
  FUZZ_CHECK(layout::read(s, "(I11)", layout::Blanks::Null, back));
  FUZZ_CHECK(back == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t count = in.byte();
  const std::uint8_t first = in.byte();
  if ((count & 1) != 0) {
    if (in.size() >= 8) round_trip(in.data());
    return 0;
  }
  const std::string_view fmt = in.rest();
  const auto& all = items();
  const std::size_t n = (count >> 1) % (all.size() + 1);
  std::vector<layout::Item> list;
  for (std::size_t k = 0; k < n; ++k) list.push_back(all[(first + k) % all.size()]);
  CheckingSink sink;
  layout::write_items(sink, fmt, list);
  return 0;
}
