// Small steps that the console programs share: the answers typed at the
// keyboard, a typed name as the platform takes it, the steps a program
// reports on its own when the platform fails them, and the frame of a run.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "common/io/io.h"

namespace common {

// s up to its last non-blank character.
std::string trimmed(std::string_view s);

// The next answer line as an (A) answer into a text of width characters:
// blank-padded or cut.
std::string read_answer(io::TextUnit& kbd, std::size_t width);

// A one-character answer: the first character of the next line, a blank for
// an empty line.
char read_answer_char(io::TextUnit& kbd);

// c is the upper-case letter `upper` or its lower-case letter.
bool is_letter(char c, char upper);

// Writes the prompt (a record layout) and reads the answer into width
// characters, again until the answer is not blank; len is its trimmed
// length.
std::string ask_task(io::TextUnit& con, io::TextUnit& kbd, std::string_view prompt,
                     std::size_t width, int& len);

// A step that the platform may end with an io::IoFailure (an open, a read):
// succeeds() is false after such a failure, without_io_failure() the step's
// own answer or false after such a failure. Every other exception passes.
bool succeeds(const std::function<void()>& step);
bool without_io_failure(const std::function<bool()>& step);

// The return code of a run that ends with one of its fixed failure texts,
// the same as after an input/output failure: the run did not do its job.
inline constexpr int kFixedFailureCode = 1;

// Ends the run with a fixed failure text on the console (one record, "(1X,A)")
// and kFixedFailureCode.
[[noreturn]] void stop_with_text(io::TextUnit& con, std::string_view text);

// The frame of a console program's run: the units of sys with the screen as
// unit console and the keyboard as unit keyboard, then job(units), the
// run-ending failures caught as io::guarded catches them.
int run_console_job(const io::System& sys, int console, int keyboard,
                    const std::function<int(io::Units&)>& job);

}  // namespace common
