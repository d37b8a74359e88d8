// Sequential files of binary records (the scratch files), framed as
//   4Bh, then per record blocks of [L, L data bytes, L], then 82h,
// with L = 81h for a full block of 128 bytes that more of the record follows
// and L = the count (0 to 128) for the record's last block. The file on disk
// is brought up to date at every flush, rewind, end of file and close.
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
  FramedSeqUnit(const std::filesystem::path& path, int unit, const std::string& name, Status status)
      : SeqUnit(unit, name) {
    bool created = false;
    f_ = open_file(path, status, unit, name, created, read_only_);
    try {
      struct stat st {};
      if (::fstat(::fileno(f_), &st) == 0 && st.st_size > 0) {
        img_.resize(static_cast<std::size_t>(st.st_size));
        errno = 0;
        if (std::fread(img_.data(), 1, img_.size(), f_) != img_.size()) {
          fail("OPEN FAILED: " + failure_reason(errno));
        }
      }
      disk_size_ = static_cast<std::int64_t>(img_.size());
      clean_to_ = disk_size_;
      if (created) {
        img_ = {kFileMark, kEndMark};
        clean_to_ = 0;
        sync("WRITE");
      }
    } catch (const IoFailure&) {
      std::fclose(f_);
      f_ = nullptr;
      throw;
    }
  }
  ~FramedSeqUnit() override {
    try {
      close();
    } catch (const IoFailure&) {
      // Nothing left to tell: see Unit.
    }
  }

  void close() override {
    if (f_ == nullptr) return;
    if (broken_.empty() && !read_only_) {
      try {
        if (injected(WriteFault::At::Sync)) broke("CLOSE", "INJECTED");
        sync("CLOSE");
      } catch (const IoFailure& e) {
        if (broken_.empty()) broken_ = e.operation();
      }
    }
    close_stream(*this, f_, broken_, read_only_);
  }

  void write(std::span<const std::uint8_t> data) override {
    if (read_only_) fail(op("WRITE OF RECORD", record_ + 1) + ": THE FILE MAY ONLY BE READ");
    intact(f_ != nullptr);
    if (injected(WriteFault::At::Record)) {
      broken_ = op("WRITE OF RECORD", record_ + 1) + " FAILED: INJECTED";
      fail(broken_);
    }
    std::size_t at = static_cast<std::size_t>(pos_);
    if (at <= 1) {
      at = 0;  // the file mark goes with the first record
    }
    img_.resize(at);
    if (at == 0) img_.push_back(kFileMark);
    std::size_t i = 0;
    do {
      const std::size_t left = data.size() - i;
      const std::size_t count = left > kBlock ? kBlock : left;
      const auto mark = static_cast<std::uint8_t>(left > kBlock ? kMoreMark : count);
      img_.push_back(mark);
      img_.insert(img_.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                  data.begin() + static_cast<std::ptrdiff_t>(i + count));
      img_.push_back(mark);
      i += count;
    } while (i < data.size());
    img_.push_back(kEndMark);
    dirty_from(static_cast<std::int64_t>(at));
    pos_ = static_cast<std::int64_t>(img_.size()) - 1;  // at the end mark: the last record
    ++record_;
    at_end_ = false;
  }

  bool read(std::vector<std::uint8_t>& data) override {
    data.clear();
    const std::int64_t size = static_cast<std::int64_t>(img_.size());
    if (pos_ <= 1) {
      if (size == 0) return end_reached();
      if (img_[0] != kFileMark) {
        fail(op("READ OF RECORD", record_ + 1) + ": NOT A FILE OF SEQUENTIAL RECORDS");
      }
    }
    std::int64_t p = pos_;
    if (p >= size || img_[static_cast<std::size_t>(p)] == kEndMark) return end_reached();
    while (true) {
      const int mark = img_[static_cast<std::size_t>(p)];
      if (mark > kBlock && mark != kMoreMark) fail(framing(p));
      const std::int64_t count = mark == kMoreMark ? kBlock : mark;
      if (p + count + 2 > size) fail(inside());
      if (img_[static_cast<std::size_t>(p + count + 1)] != mark) fail(framing(p));
      const auto* first = img_.data() + p + 1;
      data.insert(data.end(), first, first + count);
      p += count + 2;
      if (mark != kMoreMark) break;
      if (p >= size) fail(inside());
      if (img_[static_cast<std::size_t>(p)] == kEndMark) fail(framing(p));
    }
    pos_ = p;
    ++record_;
    return true;
  }

  // The byte before the current position is the trailing length of the
  // previous record's last block, never 81h; before that block stand the
  // record's full blocks, each with the trailer 81h, while the previous
  // record (or the file mark 4Bh) ends in a byte that is not 81h.
  void backspace() override {
    if (at_end_) {
      at_end_ = false;  // back over the end of the file only: a write appends
      return;
    }
    if (pos_ <= 1) return;
    std::int64_t p = pos_;
    const int last = byte_at(p - 1);
    if (last < 0 || last > kBlock) fail(back_framing(p - 1));
    p -= last + 2;
    if (p < 1 || byte_at(p) != last) fail(back_framing(p));
    while (p > 1 && byte_at(p - 1) == kMoreMark) {
      p -= kBlock + 2;
      if (p < 1 || byte_at(p) != kMoreMark) fail(back_framing(p));
    }
    pos_ = p;
    --record_;
  }

  void rewind() override {
    checkpoint("WRITE");
    pos_ = 1;
    record_ = 0;
    at_end_ = false;
  }

  void endfile() override {
    if (read_only_) {
      fail(op("END OF FILE AFTER RECORD", record_) + ": THE FILE MAY ONLY BE READ");
    }
    intact(f_ != nullptr);
    std::size_t at = static_cast<std::size_t>(pos_);
    if (at <= 1) at = 0;
    img_.resize(at);
    if (at == 0) img_.push_back(kFileMark);
    img_.push_back(kEndMark);
    dirty_from(static_cast<std::int64_t>(at));
    pos_ = static_cast<std::int64_t>(img_.size()) - 1;
    at_end_ = true;
    checkpoint("END OF FILE");
  }

  void flush() override { checkpoint("WRITE"); }

 private:
  // The file is kept in memory and written out from the first changed byte
  // at each flush, rewind, end of file and close: a scratch file is written
  // record by record and read back after a rewind, so this keeps the disk
  // work to one write per phase of its use.
  void dirty_from(std::int64_t at) {
    if (at < clean_to_) clean_to_ = at;
  }

  // A flush, rewind or end of file: the point where the file is brought up
  // to date (and where an injected failure may strike).
  void checkpoint(const char* what) {
    if (read_only_) return;
    intact(f_ != nullptr);
    if (injected(WriteFault::At::Sync)) broke(what, "INJECTED");
    sync(what);
  }

  void sync(const char* what) {
    const auto size = static_cast<std::int64_t>(img_.size());
    if (clean_to_ >= size && disk_size_ == size) return;
    if (read_only_) return;
    intact(f_ != nullptr);
    const std::int64_t from = clean_to_ < size ? clean_to_ : size;
    const auto count = static_cast<std::size_t>(size - from);
    errno = 0;
    if (::fseeko(f_, from, SEEK_SET) != 0 ||
        (count > 0 && std::fwrite(img_.data() + from, 1, count, f_) != count) ||
        std::fflush(f_) != 0 || (disk_size_ > size && ::ftruncate(::fileno(f_), size) != 0)) {
      broke(what, failure_reason(errno));
    }
    disk_size_ = size;
    clean_to_ = size;
  }

  bool end_reached() {
    at_end_ = true;
    return false;
  }

  int byte_at(std::int64_t offset) const {
    if (offset < 0 || offset >= static_cast<std::int64_t>(img_.size())) return -1;
    return img_[static_cast<std::size_t>(offset)];
  }

  static std::string op(const char* what, std::int64_t record) {
    return std::string(what) + " " + std::to_string(record);
  }
  std::string framing(std::int64_t offset) const {
    return op("READ OF RECORD", record_ + 1) + ": BAD RECORD FRAMING AT BYTE " +
           std::to_string(offset);
  }
  std::string back_framing(std::int64_t offset) const {
    return op("BACKSPACE OVER RECORD", record_) + ": BAD RECORD FRAMING AT BYTE " +
           std::to_string(offset);
  }
  std::string inside() const {
    return op("READ OF RECORD", record_ + 1) + ": THE FILE ENDS INSIDE THE RECORD";
  }

  std::FILE* f_ = nullptr;
  bool read_only_ = false;
  std::vector<std::uint8_t> img_;  // the whole file
  std::int64_t disk_size_ = 0;     // bytes of the file on disk
  std::int64_t clean_to_ = 0;      // img_ and disk agree before this offset
  std::int64_t pos_ = 1;           // where the next record starts (or the end mark)
  std::int64_t record_ = 0;        // records before pos_
  bool at_end_ = false;            // the last read found the end of the file
};

}  // namespace

std::unique_ptr<SeqUnit> make_seq(const std::filesystem::path& path, int unit,
                                  const std::string& name, Status status) {
  return std::make_unique<FramedSeqUnit>(path, unit, name, status);
}

}  // namespace io::detail
