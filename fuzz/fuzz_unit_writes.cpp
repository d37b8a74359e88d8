// The write paths of the file-backed units under injected write failures:
// a fuzzed series of writes, flushes, ends of file, rewinds, backspaces,
// reads and closes (each close followed by a reopening of the file) on a
// disk text file, a sequential record file or a direct-access file, with the
// Nth record write, or the Nth flush / end of file / close, failing.
//
// What the units promise, checked here:
//  - the only failure raised is the one injected: no other write, flush,
//    positioning or close fails on a sound file;
//  - a unit whose write failed is broken: the next write and its close raise
//    the same failure again, and the file's bytes do not change after the
//    failure;
//  - a unit that never failed closes without a failure.
//
// Input: one byte for the unit kind, one for the write that fails (0: none),
// one for what is counted (even: record writes, odd: flushes, ends of file
// and closes), then the operation bytes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "fuzz_support.h"

namespace {

constexpr int kUnit = 9;
constexpr int kLrecl = 16;
const char* const kName = "UNIT.DAT";

enum class Kind { Text, Seq, Direct };

void open(io::Units& units, Kind kind, io::Status status) {
  switch (kind) {
    case Kind::Text:
      units.open_text(kUnit, kName, status);
      break;
    case Kind::Seq:
      units.open_seq(kUnit, kName, status);
      break;
    case Kind::Direct:
      units.open_direct(kUnit, kName, kLrecl, status);
      break;
  }
}

void write(io::Units& units, Kind kind, std::uint8_t op) {
  const std::size_t n = op % 41;
  switch (kind) {
    case Kind::Text:
      units.text(kUnit).record(" " + std::string(n, static_cast<char>('A' + op % 26)), op & 0x80);
      break;
    case Kind::Seq:
      units.seq(kUnit).write(std::vector<std::uint8_t>(n * 5, op));
      break;
    case Kind::Direct: {
      // A record at most one past the end: a file grows one record at a time.
      const auto last = std::min<std::int64_t>(5, units.direct(kUnit).records() + 1);
      units.direct(kUnit).write(static_cast<int>(1 + op % last),
                                std::vector<std::uint8_t>(n % (kLrecl + 1), op));
      break;
    }
  }
}

void flush(io::Units& units, Kind kind) {
  switch (kind) {
    case Kind::Text:
      units.text(kUnit).flush();
      break;
    case Kind::Seq:
      units.seq(kUnit).flush();
      break;
    case Kind::Direct:
      units.direct(kUnit).flush();
      break;
  }
}

// Operations that do not write records (they may bring the file up to date).
void other(io::Units& units, Kind kind, std::uint8_t op) {
  std::string line;
  std::vector<std::uint8_t> rec;
  std::vector<std::uint8_t> out(kLrecl);
  switch (op % 4) {
    case 0:
      if (kind == Kind::Text) units.text(kUnit).endfile();
      if (kind == Kind::Seq) units.seq(kUnit).endfile();
      break;
    case 1:
      if (kind == Kind::Text) units.text(kUnit).rewind();
      if (kind == Kind::Seq) units.seq(kUnit).rewind();
      break;
    case 2:
      if (kind == Kind::Text) units.text(kUnit).backspace();
      if (kind == Kind::Seq) units.seq(kUnit).backspace();
      break;
    default:
      if (kind == Kind::Text) (void)units.text(kUnit).next_line(line);
      if (kind == Kind::Seq) (void)units.seq(kUnit).read(rec);
      if (kind == Kind::Direct && units.direct(kUnit).records() >= 1) {
        units.direct(kUnit).read(1, out);
      }
      break;
  }
}

bool injected(const io::IoFailure& e) {
  const std::string& op = e.operation();
  const std::string tail = "FAILED: INJECTED";
  return op.size() >= tail.size() && op.compare(op.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  const auto kind = static_cast<Kind>(in.byte() % 3);
  const long fail_at = in.byte() % 24;
  const auto at = in.byte() % 2 == 0 ? io::WriteFault::At::Record : io::WriteFault::At::Sync;
  std::vector<std::uint8_t> ops;
  for (std::size_t n = 0; n < 64 && in.size() > 0; ++n) ops.push_back(in.byte());

  // The seed of the sequential file: an empty file of records.
  ws.put(kName, std::string("\x4B\x82", 2));
  io::System sys = ws.system();
  sys.inject_write_failure(fail_at, kName, at);
  io::Units units(sys);
  open(units, kind, io::Status::Old);

  // Runs a step; on its failure checks that it is the injected one, that the
  // unit stays broken and that the file no longer changes, then reopens it.
  auto step = [&](auto&& f) {
    try {
      f();
    } catch (const io::IoFailure& e) {
      FUZZ_CHECK(injected(e));
      FUZZ_CHECK(sys.write_fault()->fired);
      const std::string bytes = ws.slurp(kName);
      if (units.connected(kUnit)) {
        try {
          write(units, kind, 1);
          FUZZ_CHECK(false);  // a broken unit took a record
        } catch (const io::IoFailure& again) {
          FUZZ_CHECK(again.message() == e.message());
        }
        try {
          units.close(kUnit);
          FUZZ_CHECK(false);  // a broken unit closed as if complete
        } catch (const io::IoFailure& again) {
          FUZZ_CHECK(again.message() == e.message());
        }
      }
      FUZZ_CHECK(!units.connected(kUnit));
      FUZZ_CHECK(ws.slurp(kName) == bytes);
      open(units, kind, io::Status::Old);
    }
  };

  for (const std::uint8_t op : ops) {
    switch (op % 4) {
      case 0:
        step([&] { write(units, kind, op / 4); });
        break;
      case 1:
        step([&] { flush(units, kind); });
        break;
      case 2:
        step([&] { other(units, kind, op / 4); });
        break;
      default:
        step([&] {
          units.close(kUnit);
          open(units, kind, io::Status::Old);
        });
        break;
    }
  }
  step([&] { units.close(kUnit); });
  return 0;
}
