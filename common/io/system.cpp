// The machine as the programs see it, the failure types and the helpers that
// every unit kind shares.
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <system_error>

#include "common/io/io.h"
#include "common/io/io_internal.h"

namespace io {

namespace {

// IoFailure objects alive on this thread (see IoFailure::alive).
thread_local int failures_alive = 0;

// With unit 7, file OUT.TXT and operation READ FAILED the text is "I/O FAILURE ON UNIT 7, FILE
// OUT.TXT: READ FAILED"; an empty file name drops the FILE part.
std::string failure_line(const std::string& file, int unit, const std::string& operation) {
  std::string s = "I/O FAILURE ON UNIT " + std::to_string(unit);
  if (!file.empty()) s += ", FILE " + file;
  s += ": ";
  s += operation;
  return s;
}

DateTime local_now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  DateTime d;
  // The C library counts years from 1900 and months from 0, so 124 becomes 2024 and month 0
  // becomes 1.
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  return d;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The locale variables in the order the C library consults them: the first
// one set decides.
bool locale_says_utf8() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    // A variable set to an empty string counts as unset and the next one is asked.
    if (v == nullptr || *v == '\0') continue;
    std::string s = lower(v);
    // The decision falls here even when the answer is no: LC_ALL=C gives false although LANG may
    // name a UTF-8 locale.
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
  }
  return false;
}

// Compares without regard to case, trailing blanks or one closing colon, so "prn:  " matches PRN
// but "PRN.TXT" does not. The device must be given in capitals, since only the name is converted.
bool is_device(std::string_view name, std::string_view device) {
  name = detail::trim_right(name);
  if (!name.empty() && name.back() == ':') name.remove_suffix(1);
  if (name.size() != device.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != device[i]) return false;
  }
  return true;
}

}  // namespace

// The base class is initialised before the members, so failure_line still reads file and operation
// before they are moved from.
IoFailure::IoFailure(std::string file, int unit, std::string operation)
    : std::runtime_error(failure_line(file, unit, operation)),
      file_(std::move(file)),
      unit_(unit),
      operation_(std::move(operation)) {
  ++failures_alive;
}

// A copy has to count itself because its destructor counts down; otherwise each copy made while
// throwing or catching would leave the count too low.
IoFailure::IoFailure(const IoFailure& other)
    : std::runtime_error(other),
      file_(other.file_),
      unit_(other.unit_),
      operation_(other.operation_) {
  ++failures_alive;
}

IoFailure::~IoFailure() { --failures_alive; }

int IoFailure::alive() { return failures_alive; }

void Unit::fail(const std::string& operation) const { throw IoFailure(name_, number_, operation); }

// The counter is raised last in the chain, so only operations of the right kind on the right file
// count. With fail_at 3 the third match fires and the fourth does not, since seen has then passed
// 3. An empty file name matches every unit; otherwise the last path component is compared without
// regard to case.
bool Unit::injected(WriteFault::At at) const {
  bool fire = fault_ != nullptr && fault_->fail_at > 0 && fault_->at == at &&
              (fault_->file.empty() ||
               lower(std::filesystem::path(name_).filename().string()) == lower(fault_->file)) &&
              ++fault_->seen == fault_->fail_at;
  if (fire) fault_->fired = true;
  // A record let through counts as written (a replacement is put in place
  // only when something was).
  if (!fire && at == WriteFault::At::Record) written_ = true;
  return fire;
}

// An earlier failure outranks the closed state, so the caller hears the first cause again rather
// than a mere consequence.
void Unit::intact(bool open, std::string_view closed) const {
  if (!broken_.empty()) fail(broken_);
  if (!open) fail(std::string(closed));
}

// Never returns. The text is stored before the throw, so that intact raises the same failure on
// later calls.
void Unit::broke(std::string_view what, const std::string& reason) {
  broken_ = std::string(what) + " FAILED: " + reason;
  fail(broken_);
}

// Installs a new WriteFault rather than changing the present one. With nth at zero or below
// nothing fires.
void System::inject_write_failure(long nth, std::string file, WriteFault::At at) {
  fault_ = std::make_shared<WriteFault>();
  fault_->fail_at = nth;
  fault_->file = std::move(file);
  fault_->at = at;
}

// The working directory and the locale are taken once, here; a later change of the process
// directory does not alter what resolve returns.
System::System()
    : keyboard_(&std::cin),
      screen_(&std::cout),
      clock_(local_now),
      workdir_(std::filesystem::current_path()),
      utf8_(locale_says_utf8()),
      printer_(PrinterMode::Auto),
      real_terminal_(true),
      console_(std::make_shared<ConsoleState>()) {}

// Only the addresses of the two streams are kept, so both must outlive this object.
System::System(std::istream& keyboard, std::ostream& screen, std::function<DateTime()> clock,
               std::filesystem::path workdir, bool utf8_console, PrinterMode printer,
               Terminal terminal)
    : keyboard_(&keyboard),
      screen_(&screen),
      clock_(std::move(clock)),
      workdir_(std::move(workdir)),
      utf8_(utf8_console),
      printer_(printer),
      terminal_(terminal),
      console_(std::make_shared<ConsoleState>()) {}

Terminal System::terminal() const {
  if (!real_terminal_) return terminal_;
  Terminal t;
  t.is_terminal = ::isatty(STDOUT_FILENO) == 1;
  // Without a terminal the size keeps the defaults of Terminal, as it does when the size query
  // below fails.
  if (!t.is_terminal) return t;
  struct winsize ws {};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0) {
    t.rows = ws.ws_row;
    t.columns = ws.ws_col;
  }
  return t;
}

std::filesystem::path System::resolve(std::string_view name) const {
  std::filesystem::path p{std::string(detail::trim_right(name))};
  if (p.is_relative()) return workdir_ / p;
  return p;
}

bool System::exists(std::string_view name) const {
  // The devices are there in every directory, as they were under DOS.
  if (is_null_device(name) || is_printer_device(name)) return true;
  std::error_code ec;
  // With the error code a lookup that fails yields false instead of an exception.
  return std::filesystem::exists(resolve(name), ec);
}

void System::remove(std::string_view name, int unit) const {
  if (is_null_device(name) || is_printer_device(name)) return;
  const std::filesystem::path path = resolve(name);
  // A file that is already absent counts as removed.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw IoFailure(std::string(detail::trim_right(name)), unit,
                    "DELETE FAILED: " + detail::errno_text(errno));
  }
}

void System::defer_failure(const IoFailure& failure) const {
  // The first failure is kept and later ones are dropped, as the first is nearest to the cause.
  if (deferred_->empty()) *deferred_ = failure.message();
}

void System::end_screen_line() const {
  detail::leave_form(*this);
  if (console_->line != LineState::Fresh) {
    *screen_ << '\n';
    console_->line = LineState::Fresh;
  }
}

bool is_null_device(std::string_view name) { return is_device(name, "NUL"); }
bool is_printer_device(std::string_view name) { return is_device(name, "PRN"); }

// Turns the outcome of a job into a return code: the job's own, that of a RunEnd, or 1 after an
// I/O failure. Exceptions of other types pass through.
int guarded(const System& sys, const std::function<int()>& job) {
  int rc = 0;
  // A failure left from an earlier job must not be charged to this one.
  sys.clear_deferred_failure();
  try {
    rc = job();
  } catch (const RunEnd& end) {
    rc = end.return_code;
  } catch (const IoFailure& failure) {
    sys.end_screen_line();
    sys.screen() << failure.message() << '\n';
    // The job's units were destroyed during unwinding and may have deferred failures of their own;
    // clearing them keeps the report to one message.
    sys.clear_deferred_failure();
    rc = 1;
  }
  // A file the job's units could only put in place as they closed.
  if (!sys.deferred_failure().empty()) {
    sys.end_screen_line();
    sys.screen() << sys.deferred_failure() << '\n';
    sys.clear_deferred_failure();
    rc = 1;
  }
  sys.end_screen_line();
  sys.screen().flush();
  return rc;
}

namespace detail {

// Strips blanks only, not tabs. The result is a view into the caller's text and lives no longer
// than it.
std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string errno_text(int err) {
  std::string s = std::strerror(err);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A stream call can fail without setting errno. Callers clear errno first, so zero here means no
// reason was given, and EIO stands in for a text that would speak of success.
std::string failure_reason(int err) { return errno_text(err != 0 ? err : EIO); }

namespace {

// One line from a source of bytes (next() gives the next byte or EOF): at
// most TextUnit::kLineKept bytes of it kept, the rest read past up to
// TextUnit::kLineLimit. `consumed` counts the bytes taken, the LF included;
// `ended` tells whether the line had its LF.
template <class Next>
LineRead scan_line(Next next, std::string& line, std::int64_t& consumed, bool& ended) {
  line.clear();
  consumed = 0;
  ended = false;
  // Kept apart from the line, because the last byte may be one that was dropped.
  int last = EOF;
  bool cut = false;
  for (int c = next(); c != EOF; c = next()) {
    ++consumed;
    if (c == '\n') {
      ended = true;
      break;
    }
    last = c;
    if (line.size() < TextUnit::kLineKept) {
      line += static_cast<char>(c);
    } else {
      cut = true;
      // The remainder of the line stays unread.
      if (consumed > TextUnit::kLineLimit) return LineRead::TooLong;
    }
  }
  // An empty line has consumed its LF, so zero bytes can only mean the end of the input.
  if (consumed == 0) return LineRead::End;
  // The CR of a CR LF: stored only when nothing was dropped before it.
  if (last == '\r' && !cut) line.pop_back();
  // LastCr tells the caller that the CR is already in the file: DiskTextUnit then completes the
  // line with LF alone before appending.
  return ended ? LineRead::Line : (last == '\r' ? LineRead::LastCr : LineRead::Last);
}

}  // namespace

void close_stream(const Unit& unit, std::FILE*& f, std::string& broken, bool read_only) {
  std::FILE* const file = f;
  // Cleared before anything can throw, so the owner sees the unit as closed and does not close the
  // stream twice.
  f = nullptr;
  if (!broken.empty()) {
    // Without the purge fclose would still write out the buffered bytes after the failure.
    __fpurge(file);
    std::fclose(file);
    unit.fail(broken);
  }
  errno = 0;
  if (std::fclose(file) != 0 && !read_only) {
    broken = "CLOSE FAILED: " + failure_reason(errno);
    unit.fail(broken);
  }
}

LineRead read_line(std::FILE* f, std::string& line, std::int64_t& consumed) {
  bool ended = false;
  const LineRead r = scan_line([f] { return getc_unlocked(f); }, line, consumed, ended);
  // getc_unlocked returns EOF for an error as well as for the end, so the stream's error flag has
  // to tell them apart.
  if (std::ferror(f)) return LineRead::Failed;
  return r;
}

LineRead read_line(std::istream& in, std::string& line) {
  std::streambuf* buf = in.rdbuf();
  std::int64_t consumed = 0;
  bool ended = false;
  const LineRead r = scan_line(
      [buf] {
        // Bytes arrive as 0 to 255, so the byte FFh is not mistaken for the end.
        const int c = buf->sbumpc();
        return c == std::char_traits<char>::eof() ? EOF : c;
      },
      line, consumed, ended);
  // Reading through the buffer bypasses the stream's state, which is therefore set by hand: an
  // unended last line sets eofbit, and no line at all sets failbit too.
  if (!ended && r != LineRead::TooLong) in.setstate(std::ios::eofbit);
  if (r == LineRead::End) in.setstate(std::ios::failbit);
  return r;
}

std::FILE* open_file(const std::filesystem::path& path, Status status, int unit,
                     const std::string& name, bool& created, bool& read_only) {
  created = false;
  read_only = false;
  std::error_code ec;
  const bool present = std::filesystem::exists(path, ec);
  if (status == Status::Old && !present) {
    throw IoFailure(name, unit, "OPEN FAILED: THE FILE DOES NOT EXIST");
  }
  std::FILE* f = nullptr;
  if ((status == Status::Old || status == Status::Unknown) && present) {
    f = std::fopen(path.c_str(), "r+b");
    // A file that refuses writing is opened for reading only, and read_only lets the unit reject
    // writes later.
    if (f == nullptr && (errno == EACCES || errno == EROFS || errno == EPERM)) {
      f = std::fopen(path.c_str(), "rb");
      read_only = f != nullptr;
    }
  } else {
    // Reached for an absent file under Unknown and for every status other than Old and Unknown; in
    // the latter case existing content is cut to nothing.
    f = std::fopen(path.c_str(), "w+b");
    created = f != nullptr;
  }
  if (f == nullptr) throw IoFailure(name, unit, "OPEN FAILED: " + errno_text(errno));
  return f;
}

// Line ends go out before a record, not after it, so the last one stays owed until the next record
// or the close. From a Written line the record "0TOTAL" yields two LFs and TOTAL; from a Fresh
// line it yields one.
LineState carriage_control(std::string& out, LineState state, std::string_view record, bool open,
                           bool utf8) {
  const char control = record.empty() ? ' ' : record.front();
  const bool on_line = state != LineState::Fresh;
  switch (control) {
    case '+':
      // A return without a line feed lets the record overprint the current line.
      if (on_line) out += '\r';
      break;
    case '0':
      if (on_line) out += '\n';
      out += '\n';
      break;
    case '1':
      if (on_line) out += '\n';
      out += '\f';
      break;
    default:  // blank, and anything else, go to the next line
      if (on_line) out += '\n';
      break;
  }
  // The control byte itself is not printed.
  if (!record.empty()) record.remove_prefix(1);
  if (utf8) {
    for (char c : record) out += cp437_utf8(static_cast<unsigned char>(c));
  } else {
    out += record;
  }
  return open ? LineState::Prompt : LineState::Written;
}

}  // namespace detail
}  // namespace io
