// What the platform layer's units share among themselves; not for the programs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "common/io/io.h"

namespace io {

// Where the screen's cursor stands after the last screen record.
enum class LineState : std::uint8_t {
  Fresh,    // at the start of a line: nothing written yet, or the keyboard ended it
  Written,  // after a record; its line end is owed until the next record asks for it
  Prompt,   // after a record written with the line left open ('$')
};

struct ConsoleState {
  LineState line = LineState::Fresh;
  // The screen form that is up (null when none): the cursor stands inside
  // it, and the lowest row it has written.
  const ScreenForm* form = nullptr;
  int form_bottom = 0;
};

namespace detail {

// The UTF-8 form of a code page 437 byte (bytes below 80h stand for themselves).
std::string_view cp437_utf8(unsigned char byte);

// Appends the characters of a record to out for a device that reads column 1
// as carriage control, given where the device's line stands; returns the new
// line state. Lines are ended by LF, a new page is a form feed, an overprint a
// carriage return; the line end of a record is emitted only when the next
// record (or the close) asks for it, so that "+" can go back over the line.
LineState carriage_control(std::string& out, LineState state, std::string_view record, bool open,
                           bool utf8);

// Takes down the screen form that is up, if any: the cursor goes to the
// form's lowest written row, whose line end is then owed, so that the next
// console record starts below the form.
void leave_form(const System& sys);

// Upper-case text of errno for failure messages.
std::string errno_text(int err);

// The text of errno after a call that failed; EIO's when the call set none
// (a short write that reported no error).
std::string failure_reason(int err);

// The last step of a file-backed unit's close: the stream is closed for good
// (f becomes null). A unit already broken closes without another byte of
// what the C library still holds and raises its failure again; a failing
// fclose breaks it (broken set) and raises that failure.
void close_stream(const Unit& unit, std::FILE*& f, std::string& broken, bool read_only);

// What one bounded line read found (see TextUnit: the first kLineKept bytes
// kept, a line beyond kLineLimit bytes refused).
enum class LineRead {
  Line,     // a line ended by LF (its CR of a CR LF removed)
  Last,     // the last line of the file, without a line end
  LastCr,   // the same, ending in a CR that has been removed
  End,      // nothing left to read
  TooLong,  // the line ran on beyond kLineLimit bytes
  Failed,   // the stream reported an error (errno tells why)
};
// From a C stream; consumed is the count of bytes taken from it.
LineRead read_line(std::FILE* f, std::string& line, std::int64_t& consumed);
// From a C++ stream (the keyboard); sets eofbit at the end of the stream.
LineRead read_line(std::istream& in, std::string& line);

// Opens a binary file as the status says, failing on behalf of the unit.
// created is set when the file was made by this open (it starts empty).
// A file that exists but may only be read is opened read-only (read_only set).
std::FILE* open_file(const std::filesystem::path& path, Status status, int unit,
                     const std::string& name, bool& created, bool& read_only);

// Makers of the unit kinds (each in the source of its kind).
std::unique_ptr<TextUnit> make_console(const System& sys, int unit);
std::unique_ptr<TextUnit> make_null(int unit);
std::unique_ptr<TextUnit> make_printer(const System& sys, int unit);
std::unique_ptr<TextUnit> make_disk_text(const std::filesystem::path& path, int unit,
                                         const std::string& name, Status status);
std::unique_ptr<DirectUnit> make_direct(const std::filesystem::path& path, int unit,
                                        const std::string& name, int lrecl, Status status);
std::unique_ptr<TapeUnit> make_tape(const std::filesystem::path& path, int unit,
                                    const std::string& name);
std::unique_ptr<SeqUnit> make_seq(const std::filesystem::path& path, int unit,
                                  const std::string& name, Status status);

// A name without its trailing blanks.
std::string_view trim_right(std::string_view s);

}  // namespace detail
}  // namespace io
