// The record-layout engine: Fortran-style edit descriptors for writing and
// reading fixed records, and free-form (list) reads.
//
// A layout is written as the programs' record descriptions give it, e.g.
//   layout::write(out, "(/I3,3X,A8,1P,E13.4,\" ??? 21 ??? MEANINGLESS ACTIVITY!\")",
//                 i, name, a);
// Supported for output: Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, kP, nX, Tn, TLn, TRn,
// A, Aw, Lw, quoted texts ('...' or "...") with repeat counts, nH Hollerith, /, :,
// n(...) and repeat counts on codes, reversion to the last opened group when items
// remain, and a final $ that leaves the line open. Output matches a Fortran runtime
// byte for byte: asterisks on overflow, negative zero, optional leading zero.
// An item of another kind than its code is still written: an integer through
// F, E, D or G as a real, a real through I as its integer part, a text through
// a numeric code as through A, a number through A in its plain decimal form.
// Input: Iw, Fw.d, Ew.d, Dw.d, Aw, nX, Tn, with blanks ignored or read as zeros.
// Any text is a layout that parses, and every write and read ends: one that
// would take more than a million steps plus a thousand per item (only counts
// that make no sense, nested in one another, come near that) stops there, a
// write as if its items had run out, a read returning false.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace layout {

// Receives the records a write produces. open = true for the last record of a
// layout that ends in '$' (the line is left open for what follows).
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void record(std::string_view text, bool open) = 0;
};

// Supplies lines for free-form reads.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, without its line end; false at the end of the input.
  virtual bool next_line(std::string& line) = 0;
};

// Collects records in memory (internal writes, tests).
class StringSink : public Sink {
 public:
  void record(std::string_view text, bool open) override;
  std::vector<std::string> records;
  std::vector<bool> open_flags;
};

// One output item.
struct Item {
  enum class Kind : std::uint8_t { Int, Real, Text, Logical };
  Kind kind = Kind::Int;
  std::int64_t i = 0;
  double r = 0.0;
  std::string_view s;
};

// A list of output items built from the arguments of write(): integers,
// floating values, texts (std::string, std::string_view, const char*, char),
// bool (L edit), and spans/arrays/vectors of these, taken element by element.
class ItemList {
 public:
  ItemList() = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;

  void push(const Item& it) {
    if (n_ < kInline) {
      inline_[n_++] = it;
    } else {
      spill();
      more_.push_back(it);
      ++n_;
    }
  }
  template <class T>
  void add(const T& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
      Item it;
      it.kind = Item::Kind::Logical;
      it.i = v ? 1 : 0;
      push(it);
    } else if constexpr (std::is_same_v<D, char>) {
      Item it;
      it.kind = Item::Kind::Text;
      it.s = std::string_view(&v, 1);
      push(it);
    } else if constexpr (std::is_integral_v<D>) {
      Item it;
      it.kind = Item::Kind::Int;
      it.i = static_cast<std::int64_t>(v);
      push(it);
    } else if constexpr (std::is_floating_point_v<D>) {
      Item it;
      it.kind = Item::Kind::Real;
      it.r = static_cast<double>(v);
      push(it);
    } else if constexpr (std::is_convertible_v<const D&, std::string_view>) {
      Item it;
      it.kind = Item::Kind::Text;
      it.s = std::string_view(v);
      push(it);
    } else {
      // A range of items (std::span, std::array, std::vector, C array).
      for (const auto& e : v) add(e);
    }
  }
  std::span<const Item> view() const {
    if (n_ <= kInline) return {inline_, n_};
    return {more_.data(), more_.size()};
  }

 private:
  static constexpr std::size_t kInline = 32;
  void spill() {
    if (more_.empty()) more_.assign(inline_, inline_ + kInline);
  }
  Item inline_[kInline];
  std::vector<Item> more_;
  std::size_t n_ = 0;
};

// Writes the items through the layout; the records go to the sink.
void write_items(Sink& sink, std::string_view layout, std::span<const Item> items);

template <class... A>
void write(Sink& sink, std::string_view layout, const A&... args) {
  ItemList list;
  (list.add(args), ...);
  write_items(sink, layout, list.view());
}

// The records of a write as strings (an internal write).
template <class... A>
std::vector<std::string> format(std::string_view layout, const A&... args) {
  StringSink s;
  write(s, layout, args...);
  return std::move(s.records);
}
// The first record of a write (convenience for one-record layouts).
template <class... A>
std::string format1(std::string_view layout, const A&... args) {
  auto r = format(layout, args...);
  return r.empty() ? std::string() : r.front();
}

// ---------------------------------------------------------------------------
// Reading

// How blanks inside a numeric field read: ignored (the default), or as zeros
// (the master library's fields).
enum class Blanks { Null, Zero };

// One input target.
struct Target {
  enum class Kind : std::uint8_t { Int32, Real32, Real64, Text };
  Kind kind;
  void* p;
};
inline Target in(std::int32_t& v) { return {Target::Kind::Int32, &v}; }
inline Target in(float& v) { return {Target::Kind::Real32, &v}; }
inline Target in(double& v) { return {Target::Kind::Real64, &v}; }
inline Target in(std::string& v) { return {Target::Kind::Text, &v}; }

// A list of input targets built from references and spans of references.
class TargetList {
 public:
  // Room for the usual record up front: one allocation per read.
  TargetList() { list.reserve(16); }
  template <class T>
  void add(T& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, std::int32_t> || std::is_same_v<D, float> ||
                  std::is_same_v<D, double> || std::is_same_v<D, std::string>) {
      list.push_back(in(v));
    } else if constexpr (std::is_same_v<D, Target>) {
      list.push_back(v);
    } else {
      for (auto& e : v) add(e);
    }
  }
  std::vector<Target> list;
};

// Reads one record through an input layout. Numeric fields past the end of the
// record read as blanks (zero); an A field takes what is there, blank-padded
// (A without a width takes the rest of the record). Columns past the end are
// no part of a field, so they never count as zeros. Returns false when a
// field does not hold a number of its kind (the targets read before it keep
// their values). The read ends at the end of the layout or at a '/': targets
// beyond that keep their values. kP divides a field without an exponent by
// 10**k; BN and BZ in the layout override `blanks`.
bool read_items(std::string_view record, std::string_view layout, Blanks blanks,
                std::span<const Target> targets);

template <class... A>
bool read(std::string_view record, std::string_view layout, Blanks blanks, A&... args) {
  TargetList t;
  (t.add(args), ...);
  return read_items(record, layout, blanks, t.list);
}

// Reads one numeric field of the given width as Fw.d would (d implied
// decimals when the field has no point), exponent with or without a letter
// (1.5+3 reads as 1500). False when it is not a number.
bool read_real_field(std::string_view field, int d, Blanks blanks, double& value);
bool read_int_field(std::string_view field, Blanks blanks, std::int32_t& value);

// Free-form read: takes as many values as there are targets, separated by
// blanks, commas or line ends, starting on the next line of the source and
// going over as many lines as needed; what follows the last value on its line
// is discarded. Integers must be written as integers; reals may be written in
// any fixed or exponent form (E, D, or a sign-led exponent as in 1.5+3).
// A tab is no separator (a value with a tab in it is not a number), and a
// run of separators counts as one (there are no empty values). A text target takes one token, or a quoted text ('...' or
// "...", a doubled quote inside standing for one). A read with no targets
// passes over one line. On Bad or End the targets read before keep their
// values.
enum class FreeStatus { Ok, End, Bad };
FreeStatus read_free_items(LineSource& src, std::span<const Target> targets);

template <class... A>
FreeStatus read_free(LineSource& src, A&... args) {
  TargetList t;
  (t.add(args), ...);
  return read_free_items(src, t.list);
}

}  // namespace layout
