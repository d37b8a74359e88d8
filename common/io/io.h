// The platform layer: units, files, console, keyboard, printer, null device, clock.
//
// Every program talks to the outside world through this header alone. The
// programs address files by unit number, as their unit tables say; a Units
// table maps each number to an open file, device or stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/layout/layout.h"

namespace io {

// An input/output failure that the programs do not handle themselves: a file
// that cannot be read as laid out, a record beyond the end, the end of the
// keyboard, an open the system refuses. Thrown from the place it happens and
// caught in the program's run(), which prints message() on the console and
// returns 1.
class IoFailure : public std::runtime_error {
 public:
  IoFailure(std::string file, int unit, std::string operation);
  IoFailure(const IoFailure& other);
  IoFailure& operator=(const IoFailure& other) = default;
  ~IoFailure() override;
  // Failures alive on this thread: thrown and not yet handled, or held. A
  // unit table that goes while one is in flight belongs to a failed run.
  static int alive();
  const std::string& file() const { return file_; }
  int unit() const { return unit_; }
  const std::string& operation() const { return operation_; }
  // The one line shown on the console:
  //   I/O FAILURE ON UNIT 4, FILE TEST.XSL: READ OF RECORD 12 BEYOND THE END OF THE FILE
  // (", FILE ..." left out when the unit has no file).
  std::string message() const { return what(); }

 private:
  std::string file_;
  int unit_;
  std::string operation_;
};

// Ends the run on the spot with a return code (the error summary called from
// inside a step). Caught in run().
struct RunEnd {
  int return_code;
};

struct DateTime {
  int year = 1995, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// What standard output is connected to: a terminal of a given size, or
// something that is not a terminal (a pipe, a file), where no cursor
// sequence may go.
struct Terminal {
  bool is_terminal = false;
  int rows = 0, columns = 0;  // 0 when the terminal does not tell its size
  // A form of rows x columns can be drawn at fixed cursor positions.
  bool holds(int form_rows, int form_columns) const {
    return is_terminal && rows >= form_rows && columns >= form_columns;
  }
};

// Where a printer record goes.
enum class PrinterMode {
  Auto,  // the print spooler (lpr) when it is on the PATH, else the file PRN.TXT
  File,  // always the file PRN.TXT in the working directory
};

// The console's line state shared by the screen and keyboard units (and by
// guarded()), so that a prompt left open, an overprint or the user's Enter
// are seen alike by all of them. Defined inside the platform layer.
struct ConsoleState;

// A write failure made on purpose, for tests only: the Nth write to a
// file-backed unit (disk text file, direct-access file, sequential record
// file) raises IoFailure ("... FAILED: INJECTED") before any byte of it
// reaches the file, as a full disk would. What counts as a write is chosen by
// `at`: the records written, or the points where a unit brings its file up
// to date (each flush, end of file and close; a sequential unit also at each
// rewind). The unit that failed is then as broken as after a real failure;
// the writes to every other unit go through. With `file` set, only the
// writes to units whose file name (the last part of the name as opened,
// compared case-blind) is `file` are counted. The real System never arms it;
// a test arms it with System::inject_write_failure and reads back how many
// writes it saw.
struct WriteFault {
  enum class At { Record, Sync };
  long fail_at = 0;    // the write that fails, counting from 1; 0: none fails
  std::string file;    // empty: every file-backed unit
  At at = At::Record;  // what is counted
  long seen = 0;       // writes counted so far
  bool fired = false;  // the failure was raised
};

// What the programs see of the machine. The real one wraps standard input,
// standard output, the local clock and the current directory; tests build one
// with a scripted keyboard, a captured screen, a fixed clock and a temporary
// working directory.
class System {
 public:
  // The real machine: std::cin, std::cout, local time, current directory,
  // UTF-8 console output when the locale (LC_ALL, LC_CTYPE, LANG) says UTF-8,
  // the terminal that standard output is (asked at each terminal() call, so
  // that a window resized between runs of a form is seen).
  System();
  System(std::istream& keyboard, std::ostream& screen, std::function<DateTime()> clock,
         std::filesystem::path workdir, bool utf8_console = false,
         PrinterMode printer = PrinterMode::File, Terminal terminal = {});

  std::istream& keyboard() const { return *keyboard_; }
  std::ostream& screen() const { return *screen_; }
  DateTime now() const { return clock_(); }
  bool utf8_console() const { return utf8_; }
  PrinterMode printer_mode() const { return printer_; }
  Terminal terminal() const;
  const std::filesystem::path& workdir() const { return workdir_; }

  // A file name as typed (trailing blanks dropped) made into a path: relative
  // names are taken in the working directory. The name is used as a path,
  // which is what the user typed it for.
  std::filesystem::path resolve(std::string_view name) const;
  bool exists(std::string_view name) const;
  // Removes a file on behalf of a unit; a missing file is no error, any other
  // refusal (a read-only folder, a name that is a folder) raises IoFailure
  // naming the file and the unit.
  void remove(std::string_view name, int unit) const;

  // Ends the screen line that the last screen record left open, if any, so
  // that text written straight to screen() starts on a line of its own.
  void end_screen_line() const;
  ConsoleState& console_state() const { return *console_; }

  // A failure met where it cannot be raised (a unit table closing its files
  // as it goes): the line of the first one is kept, and guarded() ends the
  // run with it. Empty: none.
  void defer_failure(const IoFailure& failure) const;
  const std::string& deferred_failure() const { return *deferred_; }
  void clear_deferred_failure() const { deferred_->clear(); }

  // Tests only (see WriteFault): arms the write failure of this machine.
  void inject_write_failure(long nth, std::string file = {},
                            WriteFault::At at = WriteFault::At::Record);
  // The armed failure, or null (the real machine).
  WriteFault* write_fault() const { return fault_.get(); }

 private:
  std::istream* keyboard_;
  std::ostream* screen_;
  std::function<DateTime()> clock_;
  std::filesystem::path workdir_;
  bool utf8_;
  PrinterMode printer_;
  bool real_terminal_ = false;  // the real machine: ask standard output
  Terminal terminal_;
  std::shared_ptr<ConsoleState> console_;
  std::shared_ptr<WriteFault> fault_;
  std::shared_ptr<std::string> deferred_ = std::make_shared<std::string>();
};

// A page of fixed size drawn on the console at explicit cursor positions,
// row by row, so that nothing relies on the terminal wrapping a full line or
// scrolls the page: every text is placed with its own cursor position and
// cut at the page's right edge, and no line end is written while the page is
// up. It is drawn only on a terminal that holds the whole page; elsewhere
// open() writes nothing and the caller shows its news as plain records.
//
// The page stays up until another console record (a record on the screen
// unit, a keyboard read, the end of the run) comes: that one starts on the
// line below the page's last used row, and the page is then down for good
// (live() turns false), since the text after it may have scrolled it.
class ScreenForm {
 public:
  ScreenForm(const System& sys, int rows, int columns)
      : sys_(sys), rows_(rows), columns_(columns) {}
  ~ScreenForm();
  ScreenForm(const ScreenForm&) = delete;
  ScreenForm& operator=(const ScreenForm&) = delete;

  // Clears the screen and puts the page up when the console's terminal holds
  // it; false, with nothing written, otherwise.
  bool open();
  // The page is up and no other console output came since.
  bool live() const;
  // Text (code page 437 bytes, no control characters) from row, column; what
  // passes the right edge is cut, a row or column outside the page drops it.
  // Does nothing when the page is not live.
  void put(int row, int column, std::string_view text);
  // Leaves the cursor at row, column (within the page).
  void park(int row, int column);

 private:
  const System& sys_;
  int rows_, columns_;
};

// Device names that open devices rather than files (compared case-blind,
// trailing blanks ignored, with or without a trailing colon).
bool is_null_device(std::string_view name);
bool is_printer_device(std::string_view name);

// ---------------------------------------------------------------------------
// Units

class Unit {
 public:
  Unit(int number, std::string name) : number_(number), name_(std::move(name)) {}
  // A unit still open is closed without a word: the run is already ending
  // by a failure, or the program has closed what it wrote (Units::close).
  virtual ~Unit() = default;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  int number() const { return number_; }
  const std::string& name() const { return name_; }
  // Writes out what is buffered and closes the file; a failure raises
  // IoFailure. Called once, by Units::close.
  virtual void close() {}
  // Raises IoFailure naming this unit's file and the operation.
  [[noreturn]] void fail(const std::string& operation) const;
  // Set by Units for units with a file behind them (tests only, see WriteFault).
  void arm_write_fault(WriteFault* fault) { fault_ = fault; }
  // A record has been written through this unit (file-backed units).
  bool written() const { return written_; }

 protected:
  // Called by a file-backed unit before each write of the kind counted:
  // true when this write is the one armed to fail (see WriteFault).
  bool injected(WriteFault::At at) const;

  // The broken state of a unit with a file behind it. After a failed write,
  // flush, end of file or close nothing more is written: intact() raises the
  // failure that broke the unit again (or `closed` when its file is no longer
  // open), broke() breaks it with "<what> FAILED: <reason>".
  void intact(bool open, std::string_view closed = "WRITE FAILED: THE UNIT IS CLOSED") const;
  [[noreturn]] void broke(std::string_view what, const std::string& reason);
  std::string broken_;  // the failure that ended the writing, if any

 private:
  int number_;
  std::string name_;
  WriteFault* fault_ = nullptr;
  mutable bool written_ = false;
};

// A unit of text records: the screen, the keyboard, a disk text file, the
// printer or the null device. Output records come through the layout sink
// interface; carriage control and the code page 437 bytes are the sink's
// business:
//  - disk file: every record kept as it stands (column 1 included), ended by
//    CR LF; a record written with the line left open ('$') gets no line end,
//    the next record continues the line;
//  - screen and printer: column 1 is carriage control (blank: next line,
//    "0": one empty line first, "1": new page, "+": overprint, anything else:
//    next line) and is not shown; on a UTF-8 screen the code page 437 bytes
//    above 7Fh are shown as their UTF-8 characters;
//  - null device: everything is discarded.
// Input (disk file, keyboard): one record per line, LF or CR LF alike. A line
// read keeps its first kLineKept bytes; the rest of a longer line is read
// past and dropped, and a line that runs on beyond kLineLimit bytes (a
// device or a damaged file without line ends) raises IoFailure.
//
// A disk file or printer whose write, flush, end of file or close has failed
// writes nothing more: every later write, flush, end of file and close of it
// raises the same failure again.
class TextUnit : public Unit, public layout::Sink, public layout::LineSource {
 public:
  using Unit::Unit;
  static constexpr std::size_t kLineKept = 16384;
  static constexpr std::int64_t kLineLimit = std::int64_t{1} << 20;
  // layout::Sink
  void record(std::string_view text, bool open) override = 0;
  // layout::LineSource: the next line without its line end; false at the end
  // of a file. The keyboard never returns false: the end of standard input
  // raises IoFailure.
  bool next_line(std::string& line) override = 0;
  // Steps back one record (the next read returns the record read last).
  virtual void backspace() = 0;
  virtual void rewind() = 0;
  // Ends the file after the record written or read last (truncates).
  virtual void endfile() = 0;
  // Writes out what is buffered.
  virtual void flush() = 0;
};

// A direct-access file of fixed-length records: record n (from 1) at byte
// (n - 1) x lrecl. A record written shorter than lrecl is zero-filled.
// Reading a record that lies (even partly) beyond the end of the file raises
// IoFailure.
class DirectUnit : public Unit {
 public:
  using Unit::Unit;
  virtual int lrecl() const = 0;
  // Reads record n into out (out.size() <= lrecl bytes are taken from the
  // start of the record).
  virtual void read(int n, std::span<std::uint8_t> out) = 0;
  // Writes record n: data (at most lrecl bytes) then zero bytes up to lrecl.
  virtual void write(int n, std::span<const std::uint8_t> data) = 0;
  virtual std::int64_t records() const = 0;  // whole records in the file
  virtual void flush() = 0;
};

// The master library opened for direct access by line: record n is line n,
// whatever the line end, a short line read as if padded with blanks to 80
// columns. Opening is cheap: line starts are found when first needed.
class TapeUnit : public Unit {
 public:
  using Unit::Unit;
  // Line n (from 1) as 80 columns, blank-padded, line end removed. A record
  // beyond the last line raises IoFailure.
  virtual std::string_view line(std::int64_t n) = 0;
  // Number of lines; finds every line start on first call.
  virtual std::int64_t lines() = 0;
  // False when n lies beyond the last line (no failure raised).
  virtual bool has_line(std::int64_t n) = 0;
};

// A sequential file of binary records with the scratch-file framing:
// the byte 4Bh first; each record as blocks of a length byte L, L data bytes
// and L again (L = 81h for a full block of 128 bytes that more of the record
// follows, else the count 0..128 of the record's last block); 82h after the
// last record.
class SeqUnit : public Unit {
 public:
  using Unit::Unit;
  // Writes one record at the current position; it becomes the last record.
  virtual void write(std::span<const std::uint8_t> data) = 0;
  // Reads the next record; false at the end of the file. A file that is not
  // framed as laid out raises IoFailure.
  virtual bool read(std::vector<std::uint8_t>& data) = 0;
  virtual void backspace() = 0;
  virtual void rewind() = 0;
  // Ends the file after the current record.
  virtual void endfile() = 0;
  virtual void flush() = 0;
};

enum class Status {
  Old,      // must exist (IoFailure otherwise)
  New,      // created; an existing file is replaced (the dialogs ask first)
  Unknown,  // reused when present, created when missing
  Scratch,  // created empty, deleted when the unit is closed
  // A new file that replaces the file of that name only once it is written:
  // the unit writes to name + ".NEW~" in the same folder (made empty, a
  // leftover of a killed run overwritten), and close(keep) renames it over
  // the name, after it reached the disk, with the old file's permission bits.
  // Until then an old file of that name stays byte for byte as it was. The
  // new file is dropped (the old one kept) when the unit is closed without
  // keeping it, when no record was written to it, and when the unit is closed
  // while an IoFailure is in flight: a run ended by an input/output failure,
  // a dialog that ran out of answers. Only for files with no other unit open
  // on them.
  Replace,
};

class Units {
 public:
  explicit Units(const System& sys);
  // Closes every unit, keeping the files. A replacement still pending is put
  // in place only when no exception is in flight; a failure to do so is
  // handed to the System (defer_failure), so that guarded() ends the run with
  // it.
  ~Units();
  Units(const Units&) = delete;
  Units& operator=(const Units&) = delete;

  const System& system() const { return sys_; }
  // System::exists, and also true for a name that a unit opened with
  // Status::Replace is to take: the dialogs see the files of the job as
  // there from the moment they are opened.
  bool exists(std::string_view name) const;

  // Connects the screen and the keyboard.
  void connect_screen(int unit);
  void connect_keyboard(int unit);
  // A text unit on a file, or on NUL / PRN when the name says so.
  void open_text(int unit, std::string_view name, Status status);
  void open_null(int unit);
  void open_printer(int unit);
  void open_direct(int unit, std::string_view name, int lrecl, Status status);
  void open_tape(int unit, std::string_view name);
  void open_seq(int unit, std::string_view name, Status status);

  // Closes the unit, keeping or deleting its file. Closing a unit that is not
  // connected does nothing. A failure to bring the file up to date raises
  // IoFailure; the unit is disconnected all the same. For a unit opened with
  // Status::Replace, keeping is putting the new file in place (see
  // Status::Replace); a failure to do so raises IoFailure, the new file
  // dropped and the old one as it was.
  void close(int unit, bool keep = true);
  // Closes every unit but the screen and the keyboard, keeping the files
  // (scratch files go): the end of a run, before its end text.
  void close_files();
  bool connected(int unit) const;

  // The unit as the kind asked for; a unit not connected, or of another kind,
  // raises IoFailure.
  TextUnit& text(int unit);
  DirectUnit& direct(int unit);
  TapeUnit& tape(int unit);
  SeqUnit& seq(int unit);
  Unit& unit(int unit);

  static constexpr int kMaxUnit = 99;

 private:
  // Checks the unit number and closes what the unit had open.
  void release(int unit);
  void put(int unit, std::unique_ptr<Unit> u, std::filesystem::path file = {},
           bool scratch = false);
  // Where a unit opened with status writes: the path itself, or the
  // temporary file of a replacement (status becomes New, and the name to
  // replace is noted for the unit).
  std::filesystem::path target(int unit, const std::filesystem::path& path, Status& status);
  // Renames the written temporary file over the name it replaces.
  void install(int unit, const std::string& name, const std::filesystem::path& temp,
               const std::filesystem::path& final) const;
  const System& sys_;
  std::unique_ptr<Unit> table_[kMaxUnit + 1];
  // The file behind each unit (empty for devices), deleted at close when the
  // unit is a scratch unit or the caller does not keep it.
  std::filesystem::path files_[kMaxUnit + 1];
  bool scratch_[kMaxUnit + 1] = {};
  bool console_[kMaxUnit + 1] = {};
  // The name a unit opened with Status::Replace takes when closed (empty for
  // every other unit).
  std::filesystem::path replaces_[kMaxUnit + 1];
  // Exceptions in flight when the table was made: more of them when it goes,
  // one of them an IoFailure, means the run is being unwound after a failure
  // (RunEnd, the summary's own end, keeps the files as written).
  int uncaught_ = 0;
};

// Runs a program's job: catches RunEnd (its return code) and IoFailure (one
// line on the screen, return code 1), flushes the screen.
int guarded(const System& sys, const std::function<int()>& job);

}  // namespace io
