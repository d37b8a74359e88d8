// Direct-access files of fixed-length records.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "common/io/io.h"
#include "common/io/io_internal.h"

namespace io::detail {

namespace {

class DiskDirectUnit final : public DirectUnit {
 public:
  DiskDirectUnit(const std::filesystem::path& path, int unit, const std::string& name, int lrecl,
                 Status status)
      : DirectUnit(unit, name), lrecl_(lrecl) {
    if (lrecl <= 0) fail("OPEN FAILED: RECORD LENGTH " + std::to_string(lrecl));
    bool created = false;
    f_ = open_file(path, status, unit, name, created, read_only_);
    struct stat st{};
    if (::fstat(::fileno(f_), &st) == 0) size_ = st.st_size;
  }
  ~DiskDirectUnit() override { std::fclose(f_); }

  int lrecl() const override { return lrecl_; }

  void read(int n, std::span<std::uint8_t> out) override {
    const std::string what = "READ OF RECORD " + std::to_string(n);
    if (n < 1) fail(what + ": NO SUCH RECORD NUMBER");
    if (out.size() > static_cast<std::size_t>(lrecl_)) {
      fail(what + ": MORE BYTES ASKED THAN THE RECORD LENGTH " + std::to_string(lrecl_));
    }
    const std::int64_t at = offset(n);
    if (at + lrecl_ > size_) fail(what + " BEYOND THE END OF THE FILE");
    if (::fseeko(f_, at, SEEK_SET) != 0) fail(what + " FAILED: " + errno_text(errno));
    if (std::fread(out.data(), 1, out.size(), f_) != out.size()) {
      fail(what + " FAILED: " + errno_text(errno));
    }
  }

  void write(int n, std::span<const std::uint8_t> data) override {
    const std::string what = "WRITE OF RECORD " + std::to_string(n);
    if (n < 1) fail(what + ": NO SUCH RECORD NUMBER");
    if (read_only_) fail(what + ": THE FILE MAY ONLY BE READ");
    if (data.size() > static_cast<std::size_t>(lrecl_)) {
      fail(what + ": LONGER THAN THE RECORD LENGTH " + std::to_string(lrecl_));
    }
    buf_.assign(data.begin(), data.end());
    buf_.resize(static_cast<std::size_t>(lrecl_), 0);
    const std::int64_t at = offset(n);
    // Records skipped over by a write beyond the end read as zeros: the
    // system fills the gap.
    if (::fseeko(f_, at, SEEK_SET) != 0 ||
        std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) {
      fail(what + " FAILED: " + errno_text(errno));
    }
    if (at + lrecl_ > size_) size_ = at + lrecl_;
  }

  std::int64_t records() const override { return size_ / lrecl_; }

  void flush() override { std::fflush(f_); }

 private:
  std::int64_t offset(int n) const { return static_cast<std::int64_t>(n - 1) * lrecl_; }

  int lrecl_;
  std::FILE* f_ = nullptr;
  bool read_only_ = false;
  std::int64_t size_ = 0;
  std::vector<std::uint8_t> buf_;
};

}  // namespace

std::unique_ptr<DirectUnit> make_direct(const std::filesystem::path& path, int unit,
                                        const std::string& name, int lrecl, Status status) {
  return std::make_unique<DiskDirectUnit>(path, unit, name, lrecl, status);
}

}  // namespace io::detail
