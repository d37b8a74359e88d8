// The sequential record files (the scratch files) on fuzzed bytes: every
// record read to the end, then a fuzzed series of reads, backspaces,
// rewinds, writes and end-files. A failure is an input/output failure, and
// what the unit promises holds: a record written, backspaced over and read
// again is the same record; a read after a rewind returns the first record
// again; the reads end.
//
// Input: one byte n, n operation bytes, then the file.
#include <cstdint>
#include <vector>

#include "common/io/io.h"
#include "fuzz_support.h"

namespace {

constexpr int kUnit = 9;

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
    std::size_t count = 0;
    while (u.read(rec)) {
      FUZZ_CHECK(++count <= bound);
      if (!have_first) {
        first = rec;
        have_first = true;
      }
    }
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
          for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<std::uint8_t>(k * 7 + op);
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
