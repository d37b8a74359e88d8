// Direct-access files of fixed-length records.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    struct stat st {};
    if (::fstat(::fileno(f_), &st) == 0) size_ = st.st_size;
  }
  ~DiskDirectUnit() override {
    try {
      close();
    } catch (const IoFailure&) {
      // Nothing left to tell: see Unit.
    }
  }

  int lrecl() const override { return lrecl_; }

  void read(int n, std::span<std::uint8_t> out) override {
    if (n < 1) fail(op("READ OF RECORD", n) + ": NO SUCH RECORD NUMBER");
    if (out.size() > static_cast<std::size_t>(lrecl_)) {
      fail(op("READ OF RECORD", n) + ": MORE BYTES ASKED THAN THE RECORD LENGTH " +
           std::to_string(lrecl_));
    }
    const std::int64_t at = offset(n);
    if (at + lrecl_ > size_) fail(op("READ OF RECORD", n) + " BEYOND THE END OF THE FILE");
    load();
    std::copy_n(img_.begin() + at, out.size(), out.begin());
  }

  void write(int n, std::span<const std::uint8_t> data) override {
    if (n < 1) fail(op("WRITE OF RECORD", n) + ": NO SUCH RECORD NUMBER");
    if (read_only_) fail(op("WRITE OF RECORD", n) + ": THE FILE MAY ONLY BE READ");
    if (data.size() > static_cast<std::size_t>(lrecl_)) {
      fail(op("WRITE OF RECORD", n) + ": LONGER THAN THE RECORD LENGTH " + std::to_string(lrecl_));
    }
    intact(f_ != nullptr);
    const std::int64_t at = offset(n);
    // A file grows by one record at a time: a record number further out
    // comes from a damaged count, and taking it would grow the file (and the
    // image held of it) to whatever size that count says.
    if (at > size_) {
      fail(op("WRITE OF RECORD", n) + " BEYOND THE END OF THE FILE (" + std::to_string(records()) +
           " RECORDS)");
    }
    if (injected(WriteFault::At::Record)) broke(op("WRITE OF RECORD", n), "INJECTED");
    load();
    if (at + lrecl_ > size_) {
      size_ = at + lrecl_;
      img_.resize(static_cast<std::size_t>(size_), 0);
    }
    auto rec = img_.begin() + at;
    std::copy(data.begin(), data.end(), rec);
    std::fill(rec + static_cast<std::ptrdiff_t>(data.size()), rec + lrecl_, std::uint8_t{0});
    // Written through at once: the file on disk is a valid library after
    // every record (the readers of another run may rely on record 4).
    // A short write is written on from where it stopped: the reason the
    // system gives for the part that does not go is the one to tell.
    const auto* bytes = img_.data() + at;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(lrecl_)) {
      errno = 0;
      const ssize_t put =
          ::pwrite(::fileno(f_), bytes + done, static_cast<std::size_t>(lrecl_) - done,
                   static_cast<off_t>(at + static_cast<std::int64_t>(done)));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) broke(op("WRITE OF RECORD", n), failure_reason(put < 0 ? errno : ENOSPC));
      done += static_cast<std::size_t>(put);
    }
  }

  std::int64_t records() const override { return size_ / lrecl_; }

  // Every record is written through at once: nothing is held back to send.
  void flush() override {
    if (read_only_) return;
    intact(f_ != nullptr);
    if (injected(WriteFault::At::Sync)) broke("WRITE", "INJECTED");
  }

  void close() override {
    if (f_ == nullptr) return;
    if (broken_.empty() && !read_only_ && injected(WriteFault::At::Sync)) {
      broken_ = "CLOSE FAILED: INJECTED";
    }
    std::FILE* f = f_;
    f_ = nullptr;
    errno = 0;
    if (std::fclose(f) != 0 && !read_only_ && broken_.empty()) {
      broken_ = "CLOSE FAILED: " + failure_reason(errno);
    }
    if (!broken_.empty()) fail(broken_);
  }

 private:
  // The records are read from a copy of the file held in memory, made at the
  // first access; the libraries are small and read record by record many
  // times over.
  void load() {
    if (loaded_) return;
    img_.resize(static_cast<std::size_t>(size_));
    std::size_t done = 0;
    while (done < img_.size()) {
      const ssize_t got =
          ::pread(::fileno(f_), img_.data() + done, img_.size() - done, static_cast<off_t>(done));
      if (got <= 0) fail("READ FAILED: " + failure_reason(got < 0 ? errno : EIO));
      done += static_cast<std::size_t>(got);
    }
    loaded_ = true;
  }
  static std::string op(const char* what, int n) {
    return std::string(what) + " " + std::to_string(n);
  }

  std::int64_t offset(int n) const { return static_cast<std::int64_t>(n - 1) * lrecl_; }

  int lrecl_;
  std::FILE* f_ = nullptr;
  bool read_only_ = false;
  std::int64_t size_ = 0;
  std::vector<std::uint8_t> img_;
  bool loaded_ = false;
};

}  // namespace

std::unique_ptr<DirectUnit> make_direct(const std::filesystem::path& path, int unit,
                                        const std::string& name, int lrecl, Status status) {
  return std::make_unique<DiskDirectUnit>(path, unit, name, lrecl, status);
}

}  // namespace io::detail
