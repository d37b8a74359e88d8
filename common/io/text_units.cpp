// The text units: console (screen and keyboard), null device, printer and
// disk text files.
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/io/io.h"
#include "common/io/io_internal.h"

namespace io::detail {

namespace {

std::string too_long() {
  return "A LINE LONGER THAN " + std::to_string(TextUnit::kLineLimit) + " BYTES";
}

// The screen and the keyboard are one device, as the console was: writing
// goes to the screen, reading comes from the keyboard, and both keep the
// line state of the System so that the user's Enter ends the screen line.
class ConsoleUnit final : public TextUnit {
 public:
  ConsoleUnit(const System& sys, int unit) : TextUnit(unit, "CON"), sys_(sys) {}
  ~ConsoleUnit() override {
    sys_.end_screen_line();
    sys_.screen().flush();
  }

  void record(std::string_view text, bool open) override {
    leave_form(sys_);
    ConsoleState& st = sys_.console_state();
    std::string out;
    st.line = carriage_control(out, st.line, text, open, sys_.utf8_console());
    // Flushed at once: the progress screen and the prompts must show while
    // the program works or waits.
    sys_.screen() << out;
    sys_.screen().flush();
  }

  bool next_line(std::string& line) override {
    leave_form(sys_);
    ConsoleState& st = sys_.console_state();
    // A record ended normally puts the answer on the next line; a prompt
    // left open ('$') takes the answer after itself.
    if (st.line == LineState::Written) {
      sys_.screen() << '\n';
      st.line = LineState::Fresh;
    }
    sys_.screen().flush();
    switch (read_line(sys_.keyboard(), line)) {
      case LineRead::End:
      case LineRead::Failed:
        fail("READ FROM THE KEYBOARD: END OF INPUT");
      case LineRead::TooLong:
        fail("READ FROM THE KEYBOARD: " + too_long());
      default:
        break;
    }
    st.line = LineState::Fresh;  // the user's Enter ended the line
    return true;
  }

  void backspace() override {}
  void rewind() override {}
  void endfile() override {}
  void flush() override { sys_.screen().flush(); }

 private:
  const System& sys_;
};

class NullUnit final : public TextUnit {
 public:
  explicit NullUnit(int unit) : TextUnit(unit, "NUL") {}
  void record(std::string_view, bool) override {}
  bool next_line(std::string&) override { return false; }
  void backspace() override {}
  void rewind() override {}
  void endfile() override {}
  void flush() override {}
};

bool lpr_on_path() {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (true) {
    const std::size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/lpr";
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

// The printer: the print spooler through a pipe, or the file PRN.TXT. Column
// 1 is carriage control as on the screen; the bytes go out as they are (the
// printer has the code page of the reports).
class PrinterUnit final : public TextUnit {
 public:
  PrinterUnit(const System& sys, int unit) : TextUnit(unit, "PRN") {
    if (sys.printer_mode() == PrinterMode::Auto && lpr_on_path()) {
      // A fixed command: nothing the user typed goes into it.
      out_ = ::popen("lpr", "w");
      pipe_ = out_ != nullptr;
    }
    if (out_ == nullptr) {
      const std::filesystem::path file = sys.workdir() / "PRN.TXT";
      out_ = std::fopen(file.c_str(), "wb");
      if (out_ == nullptr) fail("OPEN OF THE PRINTER FILE PRN.TXT FAILED: " + errno_text(errno));
    }
  }
  ~PrinterUnit() override {
    try {
      close();
    } catch (const IoFailure&) {
      // Nothing left to tell: see Unit.
    }
  }

  void record(std::string_view text, bool open) override {
    intact();
    std::string out;
    state_ = carriage_control(out, state_, text, open, false);
    errno = 0;
    if (std::fwrite(out.data(), 1, out.size(), out_) != out.size())
      broke("WRITE TO THE PRINTER", failure_reason(errno));
  }
  bool next_line(std::string&) override { fail("READ FROM THE PRINTER"); }
  void backspace() override {}
  void rewind() override {}
  void endfile() override {}
  void flush() override {
    intact();
    errno = 0;
    if (std::fflush(out_) != 0) broke("WRITE TO THE PRINTER", failure_reason(errno));
  }

  // The line end that the last record still owes, then the file or the
  // spooler closed; a spooler that refuses the job is a failed close too.
  void close() override {
    if (out_ == nullptr) return;
    if (!broken_.empty()) {
      discard();
      fail(broken_);
    }
    errno = 0;
    if (state_ != LineState::Fresh && std::fputc('\n', out_) == EOF)
      broke("WRITE TO THE PRINTER", failure_reason(errno));
    state_ = LineState::Fresh;
    if (std::fflush(out_) != 0) broke("WRITE TO THE PRINTER", failure_reason(errno));
    std::FILE* f = out_;
    out_ = nullptr;
    if (pipe_) {
      const int status = ::pclose(f);
      if (status == -1) fail("CLOSE OF THE PRINTER FAILED: " + failure_reason(errno));
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail("CLOSE OF THE PRINTER FAILED: THE PRINT SPOOLER ENDED WITH CODE " +
             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
      }
    } else if (std::fclose(f) != 0) {
      fail("CLOSE OF THE PRINTER FAILED: " + failure_reason(errno));
    }
  }

 private:
  // After a failed write nothing more goes out: what the C library still
  // holds is dropped at the close.
  void intact() const { Unit::intact(out_ != nullptr, "WRITE TO THE PRINTER: THE UNIT IS CLOSED"); }
  void discard() {
    __fpurge(out_);
    if (pipe_) {
      ::pclose(out_);
    } else {
      std::fclose(out_);
    }
    out_ = nullptr;
  }

  std::FILE* out_ = nullptr;
  bool pipe_ = false;
  LineState state_ = LineState::Fresh;
};

// A disk text file. Records are written as they stand and ended by CR LF;
// lines are read with LF or CR LF alike. Backspacing finds the start of the
// line before the current position in the file.
//
// Every failure to write, flush, cut or close the file is raised where it
// happens, with the reason the system gave, and leaves the unit broken: what
// the C library still holds is dropped, nothing more reaches the file, and
// every later write, flush, end of file and close raises the failure again,
// so that a file cut by a full disk is never passed off as complete.
class DiskTextUnit final : public TextUnit {
 public:
  DiskTextUnit(const std::filesystem::path& path, int unit, const std::string& name, Status status)
      : TextUnit(unit, name) {
    bool created = false;
    f_ = open_file(path, status, unit, name, created, read_only_);
    struct stat st {};
    if (::fstat(::fileno(f_), &st) == 0) size_ = st.st_size;
  }
  ~DiskTextUnit() override {
    try {
      close();
    } catch (const IoFailure&) {
      // Nothing left to tell: see Unit.
    }
  }

  void record(std::string_view text, bool open) override {
    if (read_only_) fail("WRITE FAILED: THE FILE MAY ONLY BE READ");
    intact();
    if (injected(WriteFault::At::Record)) broke("WRITE", "INJECTED");
    at_end_ = false;
    seek_for(Op::Write);
    if (pos_ < size_) {
      // A write replaces whatever followed the current position.
      errno = 0;
      if (::ftruncate(::fileno(f_), pos_) != 0) broke("WRITE", failure_reason(errno));
      size_ = pos_;
    }
    if (tail_unterminated_ && !open_line_) put(tail_end_);  // the last line read had no line end
    tail_unterminated_ = false;
    std::string buf(text);
    if (!open) buf += "\r\n";
    put(buf);
    open_line_ = open;
  }

  bool next_line(std::string& line) override {
    end_open_line();
    seek_for(Op::Read);
    const std::int64_t start = pos_;
    std::int64_t consumed = 0;
    const LineRead got = read_line(f_, line, consumed);
    pos_ += consumed;
    switch (got) {
      case LineRead::Failed:
        fail("READ FAILED: " + failure_reason(errno));
      case LineRead::TooLong:
        fail("READ FAILED: " + too_long());
      case LineRead::End:
        at_end_ = true;
        return false;
      case LineRead::Last:
      case LineRead::LastCr:
        // DOS editors ended a file with the byte 1Ah: no line of the file.
        if (line == "\x1A") {
          pos_ = start;
          last_ = Op::None;
          at_end_ = true;
          return false;
        }
        tail_unterminated_ = true;
        tail_end_ = got == LineRead::LastCr ? "\n" : "\r\n";
        break;
      case LineRead::Line:
        break;
    }
    return true;
  }

  void backspace() override {
    end_open_line();
    if (at_end_) {
      // Back over the end of the file only: the next write appends.
      at_end_ = false;
      return;
    }
    if (pos_ == 0) return;
    pos_ = line_start_before(pos_);
    tail_unterminated_ = false;
    last_ = Op::None;
  }

  void rewind() override {
    end_open_line();
    pos_ = 0;
    at_end_ = false;
    tail_unterminated_ = false;
    last_ = Op::None;
  }

  void endfile() override {
    end_open_line();
    if (read_only_) fail("END OF FILE FAILED: THE FILE MAY ONLY BE READ");
    intact();
    if (injected(WriteFault::At::Sync)) broke("END OF FILE", "INJECTED");
    // What is buffered goes out first: cutting the file at pos_ before it
    // has reached the disk would fill the gap with zeros.
    write_out("END OF FILE");
    errno = 0;
    if (::ftruncate(::fileno(f_), pos_) != 0) broke("END OF FILE", failure_reason(errno));
    size_ = pos_;
    tail_unterminated_ = false;
    at_end_ = true;
    last_ = Op::None;
  }

  void flush() override {
    if (read_only_) return;
    intact();
    if (injected(WriteFault::At::Sync)) broke("WRITE", "INJECTED");
    write_out("WRITE");
  }

  void close() override {
    if (f_ == nullptr) return;
    if (broken_.empty() && !read_only_) {
      try {
        end_open_line();
        if (injected(WriteFault::At::Sync)) broke("CLOSE", "INJECTED");
        write_out("CLOSE");
      } catch (const IoFailure& e) {
        // The file is closed below without another byte.
        if (broken_.empty()) broken_ = e.operation();
      }
    }
    close_stream(*this, f_, broken_, read_only_);
  }

 private:
  enum class Op { None, Read, Write };

  // The C library wants a seek between reading and writing; it also drops
  // what was read ahead into the buffer. What was written is sent out
  // before, so that a failure of it is told as the failed write it is.
  void seek_for(Op op) {
    if (last_ != op) {
      if (unflushed_) write_out("WRITE");
      if (::fseeko(f_, pos_, SEEK_SET) != 0) fail("POSITIONING FAILED: " + failure_reason(errno));
      last_ = op;
    }
  }

  void put(std::string_view bytes) {
    intact();
    seek_for(Op::Write);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) {
      broke("WRITE", failure_reason(errno));
    }
    unflushed_ = true;
    pos_ += static_cast<std::int64_t>(bytes.size());
    if (pos_ > size_) size_ = pos_;
  }

  // Sends what the C library buffers to the file.
  void write_out(const char* what) {
    errno = 0;
    if (std::fflush(f_) != 0) broke(what, failure_reason(errno));
    unflushed_ = false;
  }

  void intact() const { Unit::intact(f_ != nullptr); }

  // The start of the line that ends at `end` (after its LF, or at the end
  // of an unended last line): the byte after the LF before it, found in the
  // file itself, so that backspacing costs no memory per line.
  std::int64_t line_start_before(std::int64_t end) {
    if (unflushed_) write_out("WRITE");
    char buf[4096];
    std::int64_t to = end;
    bool first = true;
    while (to > 0) {
      const std::int64_t from = to > static_cast<std::int64_t>(sizeof buf)
                                    ? to - static_cast<std::int64_t>(sizeof buf)
                                    : 0;
      const auto want = static_cast<std::size_t>(to - from);
      errno = 0;
      if (::pread(::fileno(f_), buf, want, static_cast<off_t>(from)) !=
          static_cast<ssize_t>(want)) {
        fail("BACKSPACE FAILED: " + failure_reason(errno));
      }
      std::size_t i = want;
      // The line's own LF is not the one before it.
      if (first && buf[i - 1] == '\n') --i;
      first = false;
      while (i > 0) {
        if (buf[i - 1] == '\n') return from + static_cast<std::int64_t>(i);
        --i;
      }
      to = from;
    }
    return 0;
  }

  // A line left open by a '$' record is ended before anything else is done
  // with the file, so that the file stays a file of whole lines.
  void end_open_line() {
    if (!open_line_) return;
    open_line_ = false;
    put("\r\n");
  }

  std::FILE* f_ = nullptr;
  bool read_only_ = false;
  std::int64_t pos_ = 0;
  std::int64_t size_ = 0;
  bool open_line_ = false;
  bool at_end_ = false;
  bool tail_unterminated_ = false;
  const char* tail_end_ = "\r\n";  // what completes that last line
  Op last_ = Op::None;
  bool unflushed_ = false;  // bytes written that the C library may still hold
};

}  // namespace

std::unique_ptr<TextUnit> make_console(const System& sys, int unit) {
  return std::make_unique<ConsoleUnit>(sys, unit);
}
std::unique_ptr<TextUnit> make_null(int unit) { return std::make_unique<NullUnit>(unit); }
std::unique_ptr<TextUnit> make_printer(const System& sys, int unit) {
  return std::make_unique<PrinterUnit>(sys, unit);
}
std::unique_ptr<TextUnit> make_disk_text(const std::filesystem::path& path, int unit,
                                         const std::string& name, Status status) {
  return std::make_unique<DiskTextUnit>(path, unit, name, status);
}

}  // namespace io::detail
