// The unit table: unit numbers to open files and devices.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <system_error>

#include "common/io/io.h"
#include "common/io/io_internal.h"

namespace io {

namespace {

[[noreturn]] void unit_failure(int unit, const std::string& file, const std::string& what) {
  throw IoFailure(file, unit, what);
}

template <class Kind>
Kind& as_kind(const std::unique_ptr<Unit>& u, int unit, const char* kind) {
  if (!u) unit_failure(unit, "", "THE UNIT IS NOT CONNECTED");
  auto* k = dynamic_cast<Kind*>(u.get());
  if (k == nullptr) unit_failure(unit, u->name(), std::string("THE UNIT IS NOT ") + kind);
  return *k;
}

// The temporary file of a replacement: beside the file it replaces, so that
// the rename stays within one folder (and one file system).
std::filesystem::path replacement_of(const std::filesystem::path& path) {
  return path.parent_path() / (path.filename().string() + ".NEW~");
}

}  // namespace

Units::Units(const System& sys) : sys_(sys), uncaught_(std::uncaught_exceptions()) {}

Units::~Units() {
  for (int u = 0; u <= kMaxUnit; ++u) {
    try {
      close(u, true);
    } catch (const IoFailure& f) {
      sys_.defer_failure(f);
    }
  }
}

bool Units::exists(std::string_view name) const {
  if (sys_.exists(name)) return true;
  const std::filesystem::path path = sys_.resolve(name).lexically_normal();
  for (int u = 0; u <= kMaxUnit; ++u) {
    if (table_[u] && replaces_[u] == path) return true;
  }
  return false;
}

std::filesystem::path Units::target(int unit, const std::filesystem::path& path, Status& status) {
  if (status != Status::Replace) return path;
  status = Status::New;
  // A name that is a link is kept as a link: the file it leads to is the one
  // replaced.
  std::filesystem::path final = path.lexically_normal();
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    const std::filesystem::path to = std::filesystem::canonical(path, ec);
    if (!ec) final = to;
  }
  // A device or a pipe under the name (a link to /dev/full, a FIFO) cannot
  // be replaced: it is written as it is, like any file opened new.
  const std::filesystem::file_status st = std::filesystem::status(final, ec);
  if (!ec && std::filesystem::exists(st) && !std::filesystem::is_regular_file(st) &&
      !std::filesystem::is_directory(st)) {
    return path;
  }
  for (int u = 0; u <= kMaxUnit; ++u) {
    if (u != unit && table_[u] && replaces_[u] == final) {
      throw IoFailure(table_[u]->name(), unit,
                      "OPEN FAILED: THE FILE IS BEING WRITTEN ON UNIT " + std::to_string(u));
    }
  }
  replaces_[unit] = final;
  return replacement_of(final);
}

void Units::install(int unit, const std::string& name, const std::filesystem::path& temp,
                    const std::filesystem::path& final) const {
  const auto refuse = [&](const char* what) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw IoFailure(name, unit, std::string(what) + detail::errno_text(err));
  };
  // The new file takes over the old one's permission bits.
  struct stat old {};
  if (::stat(final.c_str(), &old) == 0 && ::chmod(temp.c_str(), old.st_mode & 07777) != 0) {
    refuse("REPLACING THE FILE FAILED: ");
  }
  // On the disk before it takes the name: a machine that stops just after the
  // rename must not find an empty file where the old one was.
  const int fd = ::open(temp.c_str(), O_RDONLY);
  if (fd < 0) refuse("REPLACING THE FILE FAILED: ");
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    errno = err;
    refuse("WRITING THE FILE TO THE DISK FAILED: ");
  }
  ::close(fd);
  if (::rename(temp.c_str(), final.c_str()) != 0) refuse("REPLACING THE FILE FAILED: ");
}

void Units::release(int unit) {
  if (unit < 0 || unit > kMaxUnit) {
    unit_failure(unit, "", "UNIT NUMBER OUTSIDE 0 TO " + std::to_string(kMaxUnit));
  }
  close(unit, true);
  replaces_[unit].clear();  // left by an open that failed
}

void Units::put(int unit, std::unique_ptr<Unit> u, std::filesystem::path file, bool scratch) {
  if (!file.empty()) u->arm_write_fault(sys_.write_fault());
  table_[unit] = std::move(u);
  files_[unit] = std::move(file);
  scratch_[unit] = scratch;
  console_[unit] = false;
}

void Units::connect_screen(int unit) {
  release(unit);
  put(unit, detail::make_console(sys_, unit));
  console_[unit] = true;
}

void Units::connect_keyboard(int unit) {
  release(unit);
  put(unit, detail::make_console(sys_, unit));
  console_[unit] = true;
}

void Units::open_text(int unit, std::string_view name, Status status) {
  if (is_null_device(name)) return open_null(unit);
  if (is_printer_device(name)) return open_printer(unit);
  release(unit);
  const std::string n(detail::trim_right(name));
  const std::filesystem::path path = target(unit, sys_.resolve(n), status);
  put(unit, detail::make_disk_text(path, unit, n, status), path, status == Status::Scratch);
}

void Units::open_null(int unit) {
  release(unit);
  put(unit, detail::make_null(unit));
}

void Units::open_printer(int unit) {
  release(unit);
  put(unit, detail::make_printer(sys_, unit));
}

void Units::open_direct(int unit, std::string_view name, int lrecl, Status status) {
  release(unit);
  const std::string n(detail::trim_right(name));
  const std::filesystem::path path = target(unit, sys_.resolve(n), status);
  put(unit, detail::make_direct(path, unit, n, lrecl, status), path, status == Status::Scratch);
}

void Units::open_tape(int unit, std::string_view name) {
  release(unit);
  const std::string n(detail::trim_right(name));
  // Read only: the file is never deleted through this unit.
  put(unit, detail::make_tape(sys_.resolve(n), unit, n));
}

void Units::open_seq(int unit, std::string_view name, Status status) {
  release(unit);
  const std::string n(detail::trim_right(name));
  const std::filesystem::path path = target(unit, sys_.resolve(n), status);
  put(unit, detail::make_seq(path, unit, n, status), path, status == Status::Scratch);
}

void Units::close(int unit, bool keep) {
  if (unit < 0 || unit > kMaxUnit || !table_[unit]) return;
  // Out of the table first: a unit whose close fails is gone all the same.
  std::unique_ptr<Unit> u = std::move(table_[unit]);
  const std::filesystem::path file = std::move(files_[unit]);
  const std::filesystem::path final = std::move(replaces_[unit]);
  files_[unit].clear();
  replaces_[unit].clear();
  const bool drop = (!keep || scratch_[unit]) && !file.empty();
  scratch_[unit] = false;
  console_[unit] = false;
  if (!final.empty()) {
    const std::string name = u->name();
    const bool written = u->written();
    // A unit closed while an input/output failure is in flight belongs to a
    // run that did not finish: its new file is dropped.
    const bool unwinding = std::uncaught_exceptions() > uncaught_ && IoFailure::alive() > 0;
    if (!keep || unwinding || !written) {
      try {
        u->close();
      } catch (const IoFailure&) {
        // Dropped all the same: nothing of it is kept.
      }
      u.reset();
      ::unlink(file.c_str());
      return;
    }
    try {
      u->close();  // the unit's own close: buffers out, file closed
    } catch (const IoFailure&) {
      u.reset();
      ::unlink(file.c_str());
      throw;
    }
    u.reset();
    install(unit, name, file, final);
    return;
  }
  auto remove_file = [&] {
    if (!drop) return;
    std::error_code ec;
    std::filesystem::remove(file, ec);
  };
  try {
    u->close();  // the unit's own close: buffers out, file closed
  } catch (const IoFailure&) {
    u.reset();
    remove_file();
    throw;
  }
  u.reset();
  remove_file();
}

void Units::close_files() {
  for (int u = 0; u <= kMaxUnit; ++u) {
    if (table_[u] && !console_[u]) close(u, true);
  }
}

bool Units::connected(int unit) const {
  return unit >= 0 && unit <= kMaxUnit && table_[unit] != nullptr;
}

Unit& Units::unit(int unit) {
  if (!connected(unit)) unit_failure(unit, "", "THE UNIT IS NOT CONNECTED");
  return *table_[unit];
}

TextUnit& Units::text(int unit) {
  this->unit(unit);
  return as_kind<TextUnit>(table_[unit], unit, "A TEXT UNIT");
}
DirectUnit& Units::direct(int unit) {
  this->unit(unit);
  return as_kind<DirectUnit>(table_[unit], unit, "A DIRECT-ACCESS UNIT");
}
TapeUnit& Units::tape(int unit) {
  this->unit(unit);
  return as_kind<TapeUnit>(table_[unit], unit, "A LIBRARY UNIT READ BY LINE");
}
SeqUnit& Units::seq(int unit) {
  this->unit(unit);
  return as_kind<SeqUnit>(table_[unit], unit, "A SEQUENTIAL RECORD UNIT");
}

}  // namespace io
