// Sequential files of binary records (the scratch files), framed as
//   4Bh, then per record blocks of [L, L data bytes, L], then 82h,
// with L = 81h for a full block of 128 bytes that more of the record follows
// and L = the count (0 to 128) for the record's last block. The file on disk
// is complete after every write, so a run that dies leaves it readable.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/io/io.h"
#include "common/io/io_internal.h"

namespace io::detail {

namespace {

constexpr int kFileMark = 0x4B;
constexpr int kEndMark = 0x82;
constexpr int kMoreMark = 0x81;
constexpr int kBlock = 128;

class FramedSeqUnit final : public SeqUnit {
 public:
  FramedSeqUnit(const std::filesystem::path& path, int unit, const std::string& name,
                Status status)
      : SeqUnit(unit, name) {
    bool created = false;
    f_ = open_file(path, status, unit, name, created, read_only_);
    struct stat st{};
    if (::fstat(::fileno(f_), &st) == 0) size_ = st.st_size;
    if (created) {
      const unsigned char empty[2] = {kFileMark, kEndMark};
      if (std::fwrite(empty, 1, 2, f_) != 2 || std::fflush(f_) != 0) {
        fail("OPEN FAILED: " + errno_text(errno));
      }
      size_ = 2;
    }
  }
  ~FramedSeqUnit() override { std::fclose(f_); }

  void write(std::span<const std::uint8_t> data) override {
    const std::string what = "WRITE OF RECORD " + std::to_string(record_ + 1);
    if (read_only_) fail(what + ": THE FILE MAY ONLY BE READ");
    std::vector<std::uint8_t> frame;
    frame.reserve(data.size() + 2 * (data.size() / kBlock + 1) + 2);
    std::int64_t at = pos_;
    if (at <= 1) {
      at = 0;  // the file mark goes with the first record
      frame.push_back(kFileMark);
    }
    std::size_t i = 0;
    do {
      const std::size_t left = data.size() - i;
      const std::size_t count = left > kBlock ? kBlock : left;
      const auto mark = static_cast<std::uint8_t>(left > kBlock ? kMoreMark : count);
      frame.push_back(mark);
      frame.insert(frame.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + count));
      frame.push_back(mark);
      i += count;
    } while (i < data.size());
    frame.push_back(kEndMark);

    streaming_ = false;
    if (::fseeko(f_, at, SEEK_SET) != 0 ||
        std::fwrite(frame.data(), 1, frame.size(), f_) != frame.size() || std::fflush(f_) != 0) {
      fail(what + " FAILED: " + errno_text(errno));
    }
    const std::int64_t end = at + static_cast<std::int64_t>(frame.size());
    if (size_ > end && ::ftruncate(::fileno(f_), end) != 0) {
      fail(what + " FAILED: " + errno_text(errno));
    }
    size_ = end;
    pos_ = end - 1;  // at the end mark: the record just written is the last
    ++record_;
    at_end_ = false;
  }

  bool read(std::vector<std::uint8_t>& data) override {
    data.clear();
    const std::string what = "READ OF RECORD " + std::to_string(record_ + 1);
    if (pos_ <= 1) {
      if (size_ == 0) return end_reached();
      if (byte_at(0) != kFileMark) fail(what + ": NOT A FILE OF SEQUENTIAL RECORDS");
    }
    if (!streaming_ && ::fseeko(f_, pos_, SEEK_SET) != 0) {
      fail(what + " FAILED: " + errno_text(errno));
    }
    streaming_ = false;
    std::int64_t p = pos_;
    int mark = std::getc(f_);
    if (mark == EOF || mark == kEndMark) return end_reached();
    while (true) {
      if (mark > kBlock && mark != kMoreMark) fail(framing(what, p));
      const std::size_t count = mark == kMoreMark ? kBlock : static_cast<std::size_t>(mark);
      const std::size_t old = data.size();
      data.resize(old + count);
      if (std::fread(data.data() + old, 1, count, f_) != count) fail(inside(what));
      const int trailer = std::getc(f_);
      if (trailer == EOF) fail(inside(what));
      if (trailer != mark) fail(framing(what, p));
      p += static_cast<std::int64_t>(count) + 2;
      if (mark != kMoreMark) break;
      mark = std::getc(f_);
      if (mark == EOF) fail(inside(what));
      if (mark == kEndMark) fail(framing(what, p));
    }
    pos_ = p;
    ++record_;
    streaming_ = true;
    return true;
  }

  // The byte before the current position is the trailing length of the
  // previous record's last block, never 81h; before that block stand the
  // record's full blocks, each with the trailer 81h, while the previous
  // record (or the file mark 4Bh) ends in a byte that is not 81h.
  void backspace() override {
    streaming_ = false;
    if (at_end_) {
      at_end_ = false;  // back over the end of the file only: a write appends
      return;
    }
    if (pos_ <= 1) return;
    const std::string what = "BACKSPACE OVER RECORD " + std::to_string(record_);
    std::int64_t p = pos_;
    const int last = byte_at(p - 1);
    if (last < 0 || last > kBlock) fail(framing(what, p - 1));
    p -= last + 2;
    if (p < 1 || byte_at(p) != last) fail(framing(what, p));
    while (p > 1 && byte_at(p - 1) == kMoreMark) {
      p -= kBlock + 2;
      if (p < 1 || byte_at(p) != kMoreMark) fail(framing(what, p));
    }
    pos_ = p;
    --record_;
  }

  void rewind() override {
    streaming_ = false;
    pos_ = 1;
    record_ = 0;
    at_end_ = false;
  }

  void endfile() override {
    const std::string what = "END OF FILE AFTER RECORD " + std::to_string(record_);
    if (read_only_) fail(what + ": THE FILE MAY ONLY BE READ");
    streaming_ = false;
    std::vector<std::uint8_t> tail;
    std::int64_t at = pos_;
    if (at <= 1) {
      at = 0;
      tail.push_back(kFileMark);
    }
    tail.push_back(kEndMark);
    const std::int64_t end = at + static_cast<std::int64_t>(tail.size());
    if (::fseeko(f_, at, SEEK_SET) != 0 ||
        std::fwrite(tail.data(), 1, tail.size(), f_) != tail.size() || std::fflush(f_) != 0 ||
        (size_ > end && ::ftruncate(::fileno(f_), end) != 0)) {
      fail(what + " FAILED: " + errno_text(errno));
    }
    size_ = end;
    pos_ = end - 1;
    at_end_ = true;
  }

  void flush() override { std::fflush(f_); }

 private:
  bool end_reached() {
    at_end_ = true;
    return false;
  }

  int byte_at(std::int64_t offset) {
    streaming_ = false;
    if (offset < 0 || offset >= size_) return -1;
    if (::fseeko(f_, offset, SEEK_SET) != 0) return -1;
    const int c = std::getc(f_);
    return c == EOF ? -1 : c;
  }

  static std::string framing(const std::string& what, std::int64_t offset) {
    return what + ": BAD RECORD FRAMING AT BYTE " + std::to_string(offset);
  }
  static std::string inside(const std::string& what) {
    return what + ": THE FILE ENDS INSIDE THE RECORD";
  }

  std::FILE* f_ = nullptr;
  bool read_only_ = false;
  std::int64_t size_ = 0;
  std::int64_t pos_ = 1;     // where the next record starts (or the end mark)
  std::int64_t record_ = 0;  // records before pos_
  bool at_end_ = false;      // the last read found the end of the file
  bool streaming_ = false;   // the stream stands at pos_ after a read
};

}  // namespace

std::unique_ptr<SeqUnit> make_seq(const std::filesystem::path& path, int unit,
                                  const std::string& name, Status status) {
  return std::make_unique<FramedSeqUnit>(path, unit, name, status);
}

}  // namespace io::detail
