// The sequential record files (the scratch files) on fuzzed bytes: every
// record read to the end, then a fuzzed series of reads, backspaces,
// rewinds, writes and end-files. A failure is an input/output failure, and
// what the unit promises holds: a record written, backspaced over and read
// again is the same record; a read after a rewind returns the first record
// again; the reads end.
//
// The records read first are compared with those found here from the framing
// alone.
//
// Input: one byte n, n operation bytes, then the file.
#include <cstdint>
#include <vector>

#include "common/io/io.h"
#include "fuzz_support.h"

namespace {

constexpr int kUnit = 9;

// The records of a file as found here from the framing alone; bad = true
// when the record after the last one listed is not framed as laid out.
struct Framed {
  std::vector<std::vector<std::uint8_t>> records;
  bool bad = false;
};

Framed frame_records(const std::uint8_t* p, std::size_t n) {
  Framed f;
  if (n == 0) return f;
  if (p[0] != 0x4B) {
    f.bad = true;
    return f;
  }
  std::size_t at = 1;
  for (;;) {
    if (at >= n || p[at] == 0x82) return f;
    std::vector<std::uint8_t> rec;
    for (;;) {
      const std::uint8_t mark = p[at];
      if (mark > 128 && mark != 0x81) {
        f.bad = true;
        return f;
      }
      const std::size_t count = mark == 0x81 ? 128 : mark;
      if (at + count + 2 > n || p[at + count + 1] != mark) {
        f.bad = true;
        return f;
      }
      rec.insert(rec.end(), p + at + 1, p + at + 1 + count);
      at += count + 2;
      if (mark != 0x81) break;
      if (at >= n || p[at] == 0x82) {  // more was announced
        f.bad = true;
        return f;
      }
    }
    f.records.push_back(std::move(rec));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Workspace& ws = fuzz::Workspace::get();
  fuzz::Input in(data, size);
  std::vector<std::uint8_t> ops;
  for (unsigned n = in.byte() % 24; n > 0; --n) ops.push_back(in.byte());
  ws.put("SCRATCH.SEQ", in.data(), in.size());
  const std::size_t bound = in.size() / 2 + 2;  // records a file of this size can hold

  try {
    io::Units units(ws.system());
    units.open_seq(kUnit, "SCRATCH.SEQ", io::Status::Old);
    io::SeqUnit& u = units.seq(kUnit);
    std::vector<std::uint8_t> rec, first;
    bool have_first = false;
    const Framed want = frame_records(in.data(), in.size());
    std::size_t count = 0;
    for (;;) {
      bool more = false;
      try {
        more = u.read(rec);
      } catch (const io::IoFailure&) {
        FUZZ_CHECK(want.bad && count == want.records.size());
        throw;
      }
      if (!more) break;
      FUZZ_CHECK(count < want.records.size() && rec == want.records[count]);
      ++count;
      if (!have_first) {
        first = rec;
        have_first = true;
      }
    }
    FUZZ_CHECK(!want.bad && count == want.records.size());
    for (const std::uint8_t op : ops) {
      switch (op % 6) {
        case 0:
          (void)u.read(rec);
          break;
        case 1:
          u.backspace();
          break;
        case 2:
          u.rewind();
          if (have_first) {
            FUZZ_CHECK(u.read(rec) && rec == first);
            u.rewind();
          }
          break;
        case 3:
        case 4: {
          // A record of 0 to 381 bytes: the block boundaries at 128 and 256.
          std::vector<std::uint8_t> out(static_cast<std::size_t>(op) * 3 / 2);
          for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = static_cast<std::uint8_t>(k * 7 + op);
          u.write(out);
          u.backspace();
          FUZZ_CHECK(u.read(rec) && rec == out);
          FUZZ_CHECK(!u.read(rec));  // the record written is the last
          u.backspace();
          have_first = false;  // the write may have replaced it
          break;
        }
        default:
          u.endfile();
          FUZZ_CHECK(!u.read(rec));
          u.backspace();
          have_first = false;
          break;
      }
    }
    // The file as the unit left it reads back in full.
    u.rewind();
    count = 0;
    while (u.read(rec)) FUZZ_CHECK(++count <= bound + ops.size());
  } catch (const io::IoFailure&) {
    // A file that is not framed as laid out ends the run.
  }
  return 0;
}
