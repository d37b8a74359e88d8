// The unit table: unit numbers to open files and devices.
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

}  // namespace

Units::Units(const System& sys) : sys_(sys) {}

Units::~Units() {
  for (int u = 0; u <= kMaxUnit; ++u) {
    try {
      close(u, true);
    } catch (const IoFailure&) {
      // The run is over: a program closes what it wrote before its end.
    }
  }
}

void Units::release(int unit) {
  if (unit < 0 || unit > kMaxUnit) {
    unit_failure(unit, "", "UNIT NUMBER OUTSIDE 0 TO " + std::to_string(kMaxUnit));
  }
  close(unit, true);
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
  const std::filesystem::path path = sys_.resolve(n);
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
  const std::filesystem::path path = sys_.resolve(n);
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
  const std::filesystem::path path = sys_.resolve(n);
  put(unit, detail::make_seq(path, unit, n, status), path, status == Status::Scratch);
}

void Units::close(int unit, bool keep) {
  if (unit < 0 || unit > kMaxUnit || !table_[unit]) return;
  // Out of the table first: a unit whose close fails is gone all the same.
  std::unique_ptr<Unit> u = std::move(table_[unit]);
  const std::filesystem::path file = std::move(files_[unit]);
  const bool drop = (!keep || scratch_[unit]) && !file.empty();
  files_[unit].clear();
  scratch_[unit] = false;
  console_[unit] = false;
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
