// The compiled form of a layout, shared by the writer and the reader.
//
// A layout is parsed once into a flat list of operations; groups are a begin
// and an end operation that point at each other, so that the interpreters
// run over the list with a small stack of repeat counters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace layout::detail {

enum class OpKind : std::uint8_t {
  Int,         // Iw, Iw.m
  Fixed,       // Fw.d
  Expo,        // Ew.d, Ew.dEe
  DExpo,       // Dw.d
  General,     // Gw.d, Gw.dEe
  Text,        // A, Aw
  Logical,     // Lw
  Literal,     // a quoted text or an nH Hollerith text
  Skip,        // nX, TRn
  Back,        // TLn
  Tab,         // Tn
  Scale,       // kP
  BlankNull,   // BN
  BlankZero,   // BZ
  Slash,       // /
  Colon,       // :
  GroupBegin,  // n(
  GroupEnd,    // )
};

struct Op {
  OpKind kind = OpKind::Literal;
  // The repeat count of a data code, a literal or a slash; the count of a group.
  std::int32_t rep = 1;
  // Field width; -1 when not given (A without a width, I or F without one).
  std::int32_t w = -1;
  // Decimals (F, E, D, G), the minimum digits of Iw.m (-1 when not given),
  // the column or the count of a position code, the scale factor of kP.
  std::int32_t d = -1;
  // Exponent digits of Ew.dEe (-1 when not given).
  std::int32_t e = -1;
  // GroupBegin: index of its GroupEnd; GroupEnd: index of its GroupBegin;
  // Literal: offset of the text in Program::texts.
  std::int32_t link = 0;
  // Literal: length of the text.
  std::int32_t len = 0;
  // GroupBegin: a count was written in front of the parenthesis.
  bool counted = false;

  bool is_data() const { return kind <= OpKind::Logical; }
};

struct Program {
  std::string key;  // the layout text as written
  std::vector<Op> ops;
  std::string texts;        // the literal texts, one after the other
  std::size_t revert = 0;   // where the layout goes on when items remain
  bool leave_open = false;  // a '$' was given
  int max_depth = 0;        // deepest nesting of groups
};

// The most steps one write or read may take: an operation carried out, a
// column passed over by X, a character of a quoted text, a record ended. A
// write of the programs takes a few steps per item (a reversion per record);
// only counts that make no sense (groups of a million repeats nested in one
// another) take millions per item, and such a layout must neither hang the
// program nor fill its memory.
inline constexpr std::int64_t kStepBase = std::int64_t{1} << 20;
inline constexpr std::int64_t kStepsPerItem = 1024;
constexpr std::int64_t step_limit(std::size_t items) {
  return kStepBase + kStepsPerItem * static_cast<std::int64_t>(items);
}

// The programs of the layouts in use on this thread. The programs' own
// layouts are a fixed, small set, each parsed on first use and kept; layouts
// made at run time could make the cache grow without end, so when it is full
// it is emptied, but only by a write or read that no other one on this thread
// encloses (a sink may itself write while it takes a record, and the outer
// write still holds its program).
class ProgramUse {
 public:
  ProgramUse();
  ~ProgramUse();
  ProgramUse(const ProgramUse&) = delete;
  ProgramUse& operator=(const ProgramUse&) = delete;
  // The program of a layout, valid while this object lives.
  const Program& program(std::string_view layout);

  // Programs kept before the cache is emptied.
  static constexpr std::size_t kCacheMax = 4096;
  static std::size_t cached();  // programs in the cache of this thread (tests)
};

// The open groups of a write or a read in progress: where each began and how
// many repeats it has left. Small nestings live on the stack of the caller.
class GroupStack {
 public:
  explicit GroupStack(const Program& prog) {
    if (prog.max_depth > kSmall) {
      big_.resize(static_cast<std::size_t>(prog.max_depth) + 1);
      frames_ = big_.data();
    }
  }
  GroupStack(const GroupStack&) = delete;
  GroupStack& operator=(const GroupStack&) = delete;

  // At a GroupBegin op at pc: a group repeated zero times is passed over
  // (pc is set after its end, true: go on from pc), otherwise it is opened
  // (false: go on with the next op).
  bool begin(const Op& op, std::size_t& pc) {
    if (op.rep <= 0) {
      pc = static_cast<std::size_t>(op.link) + 1;
      return true;
    }
    frames_[sp_++] = Frame{static_cast<std::int32_t>(pc), op.rep};
    return false;
  }
  // At a GroupEnd op: while repeats are left, pc goes back to the group's
  // first op (true); else the group is closed (false).
  bool end(std::size_t& pc) {
    if (sp_ > 0 && --frames_[sp_ - 1].left > 0) {
      pc = static_cast<std::size_t>(frames_[sp_ - 1].begin) + 1;
      return true;
    }
    if (sp_ > 0) --sp_;
    return false;
  }

 private:
  struct Frame {
    std::int32_t begin;
    std::int32_t left;
  };
  static constexpr int kSmall = 16;
  Frame small_[kSmall];
  std::vector<Frame> big_;
  Frame* frames_ = small_;
  int sp_ = 0;
};

// Parses without caching (exposed for the tests of the parser's corners).
void parse(std::string_view layout, Program& out);

}  // namespace layout::detail
