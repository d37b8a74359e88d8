// The master library read by line number. The file is mapped into memory and
// the line starts are found only as far as a request needs them, so opening
// a library of some hundred megabytes costs nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/io/io.h"
#include "common/io/io_internal.h"

namespace io::detail {

namespace {

constexpr std::size_t kColumns = 80;

class MappedTapeUnit final : public TapeUnit {
 public:
  MappedTapeUnit(const std::filesystem::path& path, int unit, const std::string& name)
      : TapeUnit(unit, name) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
      if (errno == ENOENT) fail("OPEN FAILED: THE FILE DOES NOT EXIST");
      fail("OPEN FAILED: " + errno_text(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      ::close(fd);
      fail("OPEN FAILED: " + errno_text(err));
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
      void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p == MAP_FAILED) {
        const int err = errno;
        ::close(fd);
        fail("OPEN FAILED: " + errno_text(err));
      }
      data_ = static_cast<const char*>(p);
      starts_.push_back(0);
    } else {
      complete_ = true;
    }
    ::close(fd);  // the mapping stays valid
  }
  ~MappedTapeUnit() override {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  }

  std::string_view line(std::int64_t n) override {
    if (n < 1) fail("READ OF RECORD " + std::to_string(n) + ": NO SUCH RECORD NUMBER");
    if (!has_line(n)) fail("READ OF RECORD " + std::to_string(n) + " BEYOND THE END OF THE FILE");
    const std::size_t start = starts_[static_cast<std::size_t>(n - 1)];
    const char* p = data_ + start;
    const std::size_t rest = size_ - start;
    const void* lf = std::memchr(p, '\n', rest);
    std::size_t len =
        lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : rest;
    if (len > 0 && p[len - 1] == '\r') --len;
    if (len >= kColumns) return {p, kColumns};
    std::memcpy(pad_, p, len);
    std::memset(pad_ + len, ' ', kColumns - len);
    return {pad_, kColumns};
  }

  std::int64_t lines() override {
    index_to(static_cast<std::size_t>(-1));
    return static_cast<std::int64_t>(starts_.size());
  }

  bool has_line(std::int64_t n) override {
    if (n < 1) return false;
    index_to(static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n) <= starts_.size();
  }

 private:
  // Finds line starts until `count` of them are known or the file ends. A
  // line end at the very end of the file starts no further line.
  void index_to(std::size_t count) {
    while (!complete_ && starts_.size() < count) {
      const std::size_t from = starts_.back();
      const void* lf = std::memchr(data_ + from, '\n', size_ - from);
      if (lf == nullptr) {
        complete_ = true;
        break;
      }
      const std::size_t next = static_cast<std::size_t>(static_cast<const char*>(lf) - data_) + 1;
      if (next >= size_) {
        complete_ = true;
        break;
      }
      starts_.push_back(next);
    }
  }

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::vector<std::size_t> starts_;
  bool complete_ = false;
  char pad_[kColumns] = {};
};

}  // namespace

std::unique_ptr<TapeUnit> make_tape(const std::filesystem::path& path, int unit,
                                    const std::string& name) {
  return std::make_unique<MappedTapeUnit>(path, unit, name);
}

}  // namespace io::detail
