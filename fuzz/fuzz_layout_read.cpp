// The record-layout reader: a fuzzed layout applied to a fuzzed record, with
// targets of every kind. Whatever the layout text, its compiled program must
// hang together (groups that close, literals inside the text pool) and the
// read must end.
//
// Input: one control byte (bit 0 blanks as zeros, bits 1-3 the target
// pattern, bits 4-7 the number of targets), the layout up to the first line
// feed, then the record.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "common/layout/layout.h"
#include "common/layout/program.h"
#include "fuzz_support.h"
#include "layout_targets.h"

namespace {

using layout::detail::OpKind;
using layout::detail::Program;

void check_program(const Program& p) {
  const auto n = static_cast<std::int64_t>(p.ops.size());
  int depth = 0;
  int deepest = 0;
  for (std::int64_t k = 0; k < n; ++k) {
    const auto& op = p.ops[static_cast<std::size_t>(k)];
    FUZZ_CHECK(op.rep >= 0);
    if (op.kind == OpKind::GroupBegin) {
      FUZZ_CHECK(op.link > k && op.link < n);
      const auto& end = p.ops[static_cast<std::size_t>(op.link)];
      FUZZ_CHECK(end.kind == OpKind::GroupEnd && end.link == k);
      deepest = std::max(deepest, ++depth);
    } else if (op.kind == OpKind::GroupEnd) {
      FUZZ_CHECK(op.link >= 0 && op.link < k);
      FUZZ_CHECK(p.ops[static_cast<std::size_t>(op.link)].kind == OpKind::GroupBegin);
      FUZZ_CHECK(--depth >= 0);
    } else if (op.kind == OpKind::Literal) {
      FUZZ_CHECK(op.link >= 0 && op.len >= 0);
      FUZZ_CHECK(static_cast<std::size_t>(op.link) + static_cast<std::size_t>(op.len) <=
                 p.texts.size());
    } else if (op.is_data()) {
      FUZZ_CHECK(op.w >= -1);
    }
  }
  FUZZ_CHECK(depth == 0);
  // The interpreters size their stack of repeat counters by max_depth.
  FUZZ_CHECK(deepest <= p.max_depth);
  FUZZ_CHECK(p.ops.empty() ? p.revert == 0 : p.revert < p.ops.size());
  if (p.revert > 0) FUZZ_CHECK(p.ops[p.revert].kind == OpKind::GroupBegin);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t c = in.byte();
  const layout::Blanks blanks = (c & 1) != 0 ? layout::Blanks::Zero : layout::Blanks::Null;
  const std::string_view fmt = in.until('\n');
  const std::string_view record = in.rest();

  Program p;
  layout::detail::parse(fmt, p);
  check_program(p);
  // The cached program is the same program.
  {
    layout::detail::ProgramUse use;
    const Program& cached = use.program(fmt);
    FUZZ_CHECK(cached.ops.size() == p.ops.size() && cached.texts == p.texts);
  }
  FUZZ_CHECK(layout::detail::ProgramUse::cached() <= layout::detail::ProgramUse::kCacheMax);

  fuzz::TargetSet t((c >> 1) & 7, c >> 4);
  (void)layout::read_items(record, fmt, blanks, t.list);

  // The field readers on the record as one field.
  double v = 0.0;
  std::int32_t iv = 0;
  (void)layout::read_real_field(record, c >> 4, blanks, v);
  (void)layout::read_int_field(record, blanks, iv);
  return 0;
}
