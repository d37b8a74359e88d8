// The master library's directory: the build over the tape, the copy into
// KELO.SC2 and the section lookup.
#include "libprep/directory.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/io/io.h"
#include "common/layout/layout.h"
#include "common/scratch_records.h"

namespace kelo {

namespace {

// Columns 67 to 75 of a master-library line: MAT (I4), MF (I2), MT (I3).
constexpr std::size_t kKeyStart = 66;
constexpr std::size_t kKeyWidth = 9;

// An unsigned field of digits and blanks, blanks read as zeros: the form of
// nearly every MAT, MF and MT on a tape. Anything else (a sign, a stray
// character) goes to the layout engine, which knows every rule of the field.
bool digits_field(const char* p, std::size_t w, std::int32_t& v) {
  std::int32_t r = 0;
  for (std::size_t i = 0; i < w; ++i) {
    const char c = p[i];
    if (c == ' ') {
      r *= 10;
    } else if (c >= '0' && c <= '9') {
      r = r * 10 + (c - '0');
    } else {
      return false;
    }
  }
  v = r;
  return true;
}

bool int_field(const char* p, std::size_t w, std::int32_t& v) {
  if (digits_field(p, w, v)) return true;
  return layout::read_int_field(std::string_view(p, w), layout::Blanks::Zero, v);
}

}  // namespace

bool read_sc2sect(io::SeqUnit& sc2, SC2SECT& s) {
  std::vector<std::uint8_t> rec;
  if (!sc2.read(rec)) return false;
  if (!common::scratch::decode_exact(rec, s)) {
    sc2.fail("READ OF A DIRECTORY RECORD OF " + std::to_string(rec.size()) +
             " BYTES (16 EXPECTED)");
  }
  return true;
}

bool section_key(std::string_view line, SectKey& key) {
  char buf[kKeyStart + kKeyWidth];
  const char* p = nullptr;
  if (line.size() >= kKeyStart + kKeyWidth) {
    p = line.data() + kKeyStart;
  } else {
    // A short line reads as if padded with blanks.
    std::memset(buf, ' ', sizeof buf);
    std::memcpy(buf, line.data(), line.size());
    p = buf + kKeyStart;
  }
  return int_field(p, 4, key.MAT) && int_field(p + 4, 2, key.MF) && int_field(p + 6, 3, key.MT);
}

std::int32_t scan_sections(io::TapeUnit& tape, const std::function<void(const SC2SECT&)>& emit) {
  std::int32_t count = 0;
  SectKey prev;  // (0, 0, 0) before the first record
  // The key columns of the record before, as text: a record whose columns
  // are the same text has the same triple, so only changes are read as
  // numbers (most records of a section repeat the columns of the one before).
  char prev_text[kKeyWidth];
  bool have_text = false;
  for (std::int64_t n = 2; tape.has_line(n); ++n) {
    const std::string_view line = tape.line(n);
    const char* cols = line.data() + kKeyStart;  // the tape unit gives 80 columns
    if (have_text && std::memcmp(cols, prev_text, kKeyWidth) == 0) continue;
    SectKey key;
    if (!section_key(line, key)) {
      tape.fail("READ OF RECORD " + std::to_string(n) +
                ": MAT, MF, MT (COLUMNS 67-75) ARE NO NUMBERS");
    }
    if (key.MAT < 0) break;  // the tape end record
    std::memcpy(prev_text, cols, kKeyWidth);
    have_text = true;
    if (key == prev) continue;
    if (key.MT != 0) {
      emit(SC2SECT{static_cast<std::int32_t>(n), key.MAT, key.MF, key.MT});
      ++count;
    }
    prev = key;
  }
  return count;
}

std::int32_t BUILDDIR(io::TapeUnit& tape, io::TextUnit& dir) {
  const std::int32_t n = scan_sections(tape, [&dir](const SC2SECT& s) {
    layout::write(dir, kDirLineLayout, s.IREC, s.MAT, s.MF, s.MT);
  });
  dir.endfile();
  dir.rewind();
  return n;
}

void build_directory(io::Units& units, const std::string& name) {
  const io::System& sys = units.system();
  // Another run building the same directory at the same time writes a
  // temporary file of its own.
  const std::string tmp = name + "." + std::to_string(::getpid()) + ".TMP";
  try {
    units.open_text(kUnitDir, tmp, io::Status::New);
    BUILDDIR(units.tape(kUnitMaster), units.text(kUnitDir));
    units.text(kUnitDir).flush();
    units.close(kUnitDir, true);
    std::error_code ec;
    std::filesystem::rename(sys.resolve(tmp), sys.resolve(name), ec);
    if (ec) {
      std::string why = ec.message();
      for (char& c : why) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      throw io::IoFailure(name, kUnitDir, "RENAME OF THE NEW DIRECTORY " + tmp + " FAILED: " + why);
    }
  } catch (...) {
    // Whatever ended the build, the half-made file goes with it: a later
    // run builds the directory again instead of trusting a part of it.
    try {
      units.close(kUnitDir, false);
    } catch (...) {
    }
    std::error_code ec;
    std::filesystem::remove(sys.resolve(tmp), ec);
    throw;
  }
  units.open_text(kUnitDir, name, io::Status::Old);
}

std::int32_t COPYDIR(io::TextUnit& dir, io::SeqUnit& sc2) {
  std::int32_t n = 0;
  std::string line;
  while (dir.next_line(line)) {
    SC2SECT s;
    if (!layout::read(line, kDirLineLayout, layout::Blanks::Zero, s.IREC, s.MAT, s.MF, s.MT)) {
      dir.fail("READ OF DIRECTORY LINE " + std::to_string(n + 1) + ": NOT (I6,I5,I3,I4)");
    }
    const auto rec = common::scratch::encode(s);
    sc2.write(rec);
    ++n;
  }
  sc2.endfile();
  sc2.rewind();
  return n;
}

std::int32_t FINDSECT(io::Units& units, std::int32_t MAT, std::int32_t MF, std::int32_t MT) {
  io::SeqUnit& sc2 = units.seq(kUnitSc2);
  sc2.rewind();
  SC2SECT s;
  while (read_sc2sect(sc2, s)) {
    const SectKey have{s.MAT, s.MF, s.MT};
    const SectKey want{MAT, MF, MT};
    if (want == have) return s.IREC;
    const bool greater = want.MAT != have.MAT ? want.MAT > have.MAT
                         : want.MF != have.MF ? want.MF > have.MF
                                              : want.MT > have.MT;
    if (!greater) return -1;  // ascending directory: the section is absent
  }
  return -1;
}

}  // namespace kelo
