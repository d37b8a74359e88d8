// Parsing a layout into its program, and the per-thread cache of programs.

#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/layout/program.h"

namespace layout::detail {

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Counts beyond this are nonsense in a layout; clamping keeps the
// interpreters' arithmetic in range whatever the text says.
constexpr std::int32_t kCountMax = 1 << 20;

class Parser {
 public:
  Parser(std::string_view text, Program& out) : s_(text), p_(out) {}

  void run() {
    items();
    unwrap_outer_group();
    find_reversion();
  }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  char peek() const { return at_end() ? '\0' : s_[i_]; }

  // Blanks outside texts mean nothing in a layout.
  void skip_blanks() {
    while (!at_end() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }

  // An unsigned number, blanks allowed between its digits; -1 when none.
  std::int32_t number() {
    skip_blanks();
    if (!is_digit(peek())) return -1;
    std::int64_t v = 0;
    while (!at_end()) {
      char c = s_[i_];
      if (is_digit(c)) {
        v = v * 10 + (c - '0');
        if (v > kCountMax) v = kCountMax;
        ++i_;
      } else if (c == ' ' || c == '\t') {
        std::size_t j = i_;
        while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t')) ++j;
        if (j < s_.size() && is_digit(s_[j])) {
          i_ = j;
        } else {
          break;
        }
      } else {
        break;
      }
    }
    return static_cast<std::int32_t>(v);
  }

  void push(const Op& op) { p_.ops.push_back(op); }

  void literal(std::string_view text, std::int32_t rep) {
    Op op;
    op.kind = OpKind::Literal;
    op.rep = rep;
    op.link = static_cast<std::int32_t>(p_.texts.size());
    op.len = static_cast<std::int32_t>(text.size());
    p_.texts.append(text);
    push(op);
  }

  // A quoted text; a doubled quote stands for one quote.
  void quoted(std::int32_t rep) {
    char q = s_[i_++];
    std::string text;
    while (!at_end()) {
      char c = s_[i_++];
      if (c == q) {
        if (peek() == q) {
          text.push_back(q);
          ++i_;
        } else {
          break;
        }
      } else {
        text.push_back(c);
      }
    }
    literal(text, rep);
  }

  // w[.d][Ee] after a numeric code.
  void numeric(Op& op, bool with_exponent) {
    op.w = number();
    skip_blanks();
    if (peek() == '.') {
      ++i_;
      op.d = number();
      if (op.d < 0) op.d = 0;
    }
    if (with_exponent) {
      skip_blanks();
      if (upper(peek()) == 'E') {
        std::size_t save = i_;
        ++i_;
        std::int32_t e = number();
        if (e >= 0) {
          op.e = e;
        } else {
          i_ = save;
        }
      }
    }
  }

  // The count and sign that may stand before a code: "3I4", "-2P".
  struct Prefix {
    int sign = 1;
    std::int32_t count = -1;
    bool counted = false;
  };

  // The groups are kept on a stack of their own rather than by recursion, so
  // that no nesting, however deep, can exhaust the machine's stack.
  void items() {
    for (;;) {
      skip_separators();
      if (at_end()) break;
      if (peek() == ')') {
        ++i_;
        if (!open_.empty()) close_group();
        continue;  // else a stray parenthesis: nothing to close
      }
      const Prefix pre = prefix();
      skip_blanks();
      if (at_end()) break;
      code(pre);
    }
    // Groups the text leaves open end with it.
    while (!open_.empty()) close_group();
  }

  // Blanks and commas between items.
  void skip_separators() {
    skip_blanks();
    while (peek() == ',') {
      ++i_;
      skip_blanks();
    }
  }

  Prefix prefix() {
    Prefix pre;
    const char c = peek();
    if (c == '+' || c == '-') {
      pre.sign = c == '-' ? -1 : 1;
      ++i_;
    }
    pre.count = number();
    pre.counted = pre.count >= 0;
    return pre;
  }

  void open_group(Op& op, bool counted) {
    op.kind = OpKind::GroupBegin;
    op.counted = counted;
    open_.push_back(p_.ops.size());
    push(op);
    if (static_cast<int>(open_.size()) > p_.max_depth)
      p_.max_depth = static_cast<int>(open_.size());
  }

  void close_group() {
    const std::size_t begin = open_.back();
    open_.pop_back();
    Op end;
    end.kind = OpKind::GroupEnd;
    end.link = static_cast<std::int32_t>(begin);
    p_.ops[begin].link = static_cast<std::int32_t>(p_.ops.size());
    push(end);
  }

  // One code of the notation at the reading position, with what stood before it.
  void code(const Prefix& pre) {
    const char c = upper(peek());
    Op op;
    op.rep = pre.counted ? pre.count : 1;
    if (text_or_group(c, op, pre)) return;
    if (data_code(c, op)) return;
    if (control_code(c, op, pre)) return;
    ++i_;  // not a code of the notation: passed over
  }

  // A group, or a text given in quotes or by count (H).
  bool text_or_group(char c, Op& op, const Prefix& pre) {
    switch (c) {
      case '(':
        ++i_;
        open_group(op, pre.counted);
        return true;
      case '\'':
      case '"':
        quoted(op.rep);
        return true;
      case 'H': {
        ++i_;
        std::size_t n = pre.counted ? static_cast<std::size_t>(pre.count) : 0;
        if (n > s_.size() - i_) n = s_.size() - i_;
        literal(s_.substr(i_, n), 1);
        i_ += n;
        return true;
      }
      default:
        return false;
    }
  }

  // The codes that read or write a value: I, F, E, D, G, A, L.
  bool data_code(char c, Op& op) {
    switch (c) {
      case 'I':
        ++i_;
        op.kind = OpKind::Int;
        numeric(op, false);
        break;
      case 'F':
      case 'E':
      case 'D':
      case 'G':
        ++i_;
        op.kind = c == 'F'   ? OpKind::Fixed
                  : c == 'E' ? OpKind::Expo
                  : c == 'D' ? OpKind::DExpo
                             : OpKind::General;
        numeric(op, c == 'E' || c == 'G');
        if (op.d < 0) op.d = 0;
        break;
      case 'A':
        ++i_;
        op.kind = OpKind::Text;
        op.w = number();
        break;
      case 'L':
        ++i_;
        op.kind = OpKind::Logical;
        op.w = number();
        break;
      default:
        return false;
    }
    push(op);
    return true;
  }

  // The codes that move, scale or end the record, or set a mode.
  bool control_code(char c, Op& op, const Prefix& pre) {
    switch (c) {
      case 'P':
        ++i_;
        op.kind = OpKind::Scale;
        op.rep = 1;
        op.d = pre.sign * (pre.counted ? pre.count : 0);
        push(op);
        return true;
      case 'X':
        ++i_;
        op.kind = OpKind::Skip;
        op.d = op.rep;
        op.rep = 1;
        push(op);
        return true;
      case '/':
        ++i_;
        op.kind = OpKind::Slash;
        push(op);
        return true;
      case ':':
        ++i_;
        op.kind = OpKind::Colon;
        op.rep = 1;
        push(op);
        return true;
      case '$':
        ++i_;
        p_.leave_open = true;
        return true;
      case 'T':
        ++i_;
        tab(op);
        return true;
      case 'B':
        ++i_;
        blank_mode(op);
        return true;
      case 'S': {
        // Sign control: the plain form is the only one the programs use.
        ++i_;
        const char c2 = upper(peek());
        if (c2 == 'P' || c2 == 'S') ++i_;
        return true;
      }
      default:
        return false;
    }
  }

  // T, TL or TR and the column or distance.
  void tab(Op& op) {
    skip_blanks();
    const char c2 = upper(peek());
    if (c2 == 'L' || c2 == 'R') {
      ++i_;
      op.kind = c2 == 'L' ? OpKind::Back : OpKind::Skip;
    } else {
      op.kind = OpKind::Tab;
    }
    op.rep = 1;
    op.d = number();
    if (op.d < 0) op.d = op.kind == OpKind::Tab ? 1 : 0;
    push(op);
  }

  // BN or BZ; a B alone sets nothing.
  void blank_mode(Op& op) {
    skip_blanks();
    const char c2 = upper(peek());
    if (c2 == 'N' || c2 == 'Z') {
      ++i_;
      op.kind = c2 == 'N' ? OpKind::BlankNull : OpKind::BlankZero;
      op.rep = 1;
      push(op);
    }
  }

  // "(I3,F5.1)" and "I3,F5.1" are the same layout: a single uncounted group
  // around everything is the layout's own parentheses.
  void unwrap_outer_group() {
    auto& ops = p_.ops;
    if (ops.size() < 2 || ops.front().kind != OpKind::GroupBegin || ops.front().counted) return;
    if (static_cast<std::size_t>(ops.front().link) != ops.size() - 1) return;
    ops.pop_back();
    ops.erase(ops.begin());
    for (auto& op : ops) {
      if (op.kind == OpKind::GroupBegin || op.kind == OpKind::GroupEnd) --op.link;
    }
    if (p_.max_depth > 0) --p_.max_depth;
  }

  // When items remain at the end, the layout goes on from the group that
  // the last right parenthesis before the end closes (with its count), or
  // from the start when there is no group.
  void find_reversion() {
    int depth = 0;
    p_.revert = 0;
    for (std::size_t k = 0; k < p_.ops.size(); ++k) {
      const Op& op = p_.ops[k];
      if (op.kind == OpKind::GroupBegin) {
        if (depth == 0) p_.revert = k;
        ++depth;
      } else if (op.kind == OpKind::GroupEnd) {
        --depth;
      }
    }
  }

  std::string_view s_;
  Program& p_;
  std::size_t i_ = 0;
  std::vector<std::size_t> open_;  // the GroupBegin of each open group
};

struct Cache {
  std::unordered_map<std::string_view, std::unique_ptr<Program>> map;
  std::array<const Program*, 4> recent{};
  std::size_t next = 0;
  int users = 0;  // ProgramUse objects alive on the thread
};

Cache& cache() {
  thread_local Cache c;
  return c;
}

}  // namespace

void parse(std::string_view layout, Program& out) {
  out.key.assign(layout);
  out.ops.clear();
  out.texts.clear();
  out.revert = 0;
  out.leave_open = false;
  out.max_depth = 0;
  Parser(out.key, out).run();
}

ProgramUse::ProgramUse() { ++cache().users; }
ProgramUse::~ProgramUse() { --cache().users; }

std::size_t ProgramUse::cached() { return cache().map.size(); }

const Program& ProgramUse::program(std::string_view layout) {
  Cache& c = cache();
  // The same few layouts come again and again: look at the last ones first,
  // comparing the text itself (a layout may be built in a reused buffer).
  for (const Program* p : c.recent) {
    if (p != nullptr && p->key.size() == layout.size() &&
        std::memcmp(p->key.data(), layout.data(), layout.size()) == 0) {
      return *p;
    }
  }
  const Program* found;
  auto it = c.map.find(layout);
  if (it != c.map.end()) {
    found = it->second.get();
  } else {
    // Only this use is alive: no program of the cache is held by anyone.
    if (c.map.size() >= kCacheMax && c.users == 1) {
      c.map.clear();
      c.recent.fill(nullptr);
    }
    auto prog = std::make_unique<Program>();
    parse(layout, *prog);
    found = prog.get();
    std::string_view key = prog->key;
    c.map.emplace(key, std::move(prog));
  }
  c.recent[c.next] = found;
  c.next = (c.next + 1) % c.recent.size();
  return *found;
}

}  // namespace layout::detail
