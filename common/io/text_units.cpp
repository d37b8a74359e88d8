// The text units: console (screen and keyboard), null device, printer and
// disk text files.
#include <sys/stat.h>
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
    if (!std::getline(sys_.keyboard(), line)) fail("READ FROM THE KEYBOARD: END OF INPUT");
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
    struct stat st{};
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
    if (state_ != LineState::Fresh) std::fputc('\n', out_);
    if (pipe_) {
      ::pclose(out_);
    } else {
      std::fclose(out_);
    }
  }

  void record(std::string_view text, bool open) override {
    std::string out;
    state_ = carriage_control(out, state_, text, open, false);
    if (std::fwrite(out.data(), 1, out.size(), out_) != out.size()) {
      fail("WRITE TO THE PRINTER FAILED: " + errno_text(errno));
    }
  }
  bool next_line(std::string&) override { fail("READ FROM THE PRINTER"); }
  void backspace() override {}
  void rewind() override {}
  void endfile() override {}
  void flush() override { std::fflush(out_); }

 private:
  std::FILE* out_ = nullptr;
  bool pipe_ = false;
  LineState state_ = LineState::Fresh;
};

// A disk text file. Records are written as they stand and ended by CR LF;
// lines are read with LF or CR LF alike. The start of every record read or
// written since the last rewind is kept for backspacing.
class DiskTextUnit final : public TextUnit {
 public:
  DiskTextUnit(const std::filesystem::path& path, int unit, const std::string& name,
               Status status)
      : TextUnit(unit, name) {
    bool created = false;
    f_ = open_file(path, status, unit, name, created, read_only_);
    struct stat st{};
    if (::fstat(::fileno(f_), &st) == 0) size_ = st.st_size;
  }
  ~DiskTextUnit() override {
    try {
      end_open_line();
    } catch (const IoFailure&) {
      // Nothing left to tell at close.
    }
    std::fclose(f_);
  }

  void record(std::string_view text, bool open) override {
    if (read_only_) fail("WRITE FAILED: THE FILE MAY ONLY BE READ");
    count_write("WRITE");
    at_end_ = false;
    seek_for(Op::Write);
    if (pos_ < size_) {
      // A write replaces whatever followed the current position.
      if (::ftruncate(::fileno(f_), pos_) != 0) fail("WRITE FAILED: " + errno_text(errno));
      size_ = pos_;
    }
    if (tail_unterminated_ && !open_line_) put(tail_end_);  // the last line read had no line end
    tail_unterminated_ = false;
    if (!open_line_) starts_.push_back(pos_);
    std::string buf(text);
    if (!open) buf += "\r\n";
    put(buf);
    open_line_ = open;
  }

  bool next_line(std::string& line) override {
    end_open_line();
    seek_for(Op::Read);
    line.clear();
    const std::int64_t start = pos_;
    int c = EOF;
    bool any = false;
    while ((c = getc_unlocked(f_)) != EOF) {
      ++pos_;
      any = true;
      if (c == '\n') break;
      line += static_cast<char>(c);
    }
    if (std::ferror(f_)) fail("READ FAILED: " + errno_text(errno));
    if (!any) {
      at_end_ = true;
      return false;
    }
    const bool cr = !line.empty() && line.back() == '\r';
    if (cr) line.pop_back();
    if (c == EOF) {
      // DOS editors ended a file with the byte 1Ah: no line of the file.
      if (line == "\x1A") {
        pos_ = start;
        last_ = Op::None;
        at_end_ = true;
        return false;
      }
      tail_unterminated_ = true;
      tail_end_ = cr ? "\n" : "\r\n";
    }
    starts_.push_back(start);
    return true;
  }

  void backspace() override {
    end_open_line();
    if (at_end_) {
      // Back over the end of the file only: the next write appends.
      at_end_ = false;
      return;
    }
    if (starts_.empty()) return;
    pos_ = starts_.back();
    starts_.pop_back();
    tail_unterminated_ = false;
    last_ = Op::None;
  }

  void rewind() override {
    end_open_line();
    pos_ = 0;
    starts_.clear();
    at_end_ = false;
    tail_unterminated_ = false;
    last_ = Op::None;
  }

  void endfile() override {
    end_open_line();
    if (read_only_) fail("END OF FILE FAILED: THE FILE MAY ONLY BE READ");
    std::fflush(f_);
    if (::ftruncate(::fileno(f_), pos_) != 0) fail("END OF FILE FAILED: " + errno_text(errno));
    size_ = pos_;
    tail_unterminated_ = false;
    at_end_ = true;
    last_ = Op::None;
  }

  void flush() override { std::fflush(f_); }

 private:
  enum class Op { None, Read, Write };

  // The C library wants a seek between reading and writing; it also drops
  // what was read ahead into the buffer.
  void seek_for(Op op) {
    if (last_ != op) {
      if (::fseeko(f_, pos_, SEEK_SET) != 0) fail("POSITIONING FAILED: " + errno_text(errno));
      last_ = op;
    }
  }

  void put(std::string_view bytes) {
    seek_for(Op::Write);
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) {
      fail("WRITE FAILED: " + errno_text(errno));
    }
    pos_ += static_cast<std::int64_t>(bytes.size());
    if (pos_ > size_) size_ = pos_;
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
  std::vector<std::int64_t> starts_;
  bool open_line_ = false;
  bool at_end_ = false;
  bool tail_unterminated_ = false;
  const char* tail_end_ = "\r\n";  // what completes that last line
  Op last_ = Op::None;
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
