// Free-form reads: reads of a few targets each, one after the other, over
// fuzzed lines, until the lines end or a value does not read. A read must
// take only lines that are there, and each starts on a new line.
//
// Input: one control byte (bits 0-2 the target pattern, bits 3-7 the number
// of targets of the first read), then the text.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/layout/layout.h"
#include "fuzz_support.h"
#include "layout_targets.h"

namespace {

class Lines final : public layout::LineSource {
 public:
  explicit Lines(std::string_view text) : rest_(text) {}
  bool next_line(std::string& line) override {
    if (done_) return false;
    const std::size_t lf = rest_.find('\n');
    line.assign(rest_.substr(0, lf));
    ++taken_;
    if (lf == std::string_view::npos) {
      done_ = true;
    } else {
      rest_.remove_prefix(lf + 1);
    }
    return true;
  }
  std::size_t taken() const { return taken_; }

 private:
  std::string_view rest_;
  bool done_ = false;
  std::size_t taken_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t c = in.byte();
  const std::string_view text = in.rest();
  std::size_t lines = 1;
  for (char ch : text) lines += ch == '\n' ? 1 : 0;

  Lines src(text);
  for (unsigned k = 0; k < 64; ++k) {
    const std::size_t before = src.taken();
    fuzz::TargetSet t(c + k, ((c >> 3) + k) % 9);
    const layout::FreeStatus st = layout::read_free_items(src, t.list);
    FUZZ_CHECK(src.taken() <= lines);
    // Every read starts on a line of its own.
    if (st != layout::FreeStatus::End) FUZZ_CHECK(src.taken() > before);
    if (st != layout::FreeStatus::Ok) break;
  }
  return 0;
}
