/*
 * Turns keyboard lines into fixed-width answers, repeats a prompt until something not blank is
 * typed, and converts input/output failures of a step into a plain false. A fixed failure text
 * ends the run by throwing io::RunEnd, which unwinds through the job to io::guarded in the run
 * frame.
 */
#include "common/dialog_util.h"

#include "common/layout/layout.h"
#include "common/text.h"

namespace common {

std::string trimmed(std::string_view s) {
  return std::string(s.substr(0, static_cast<std::size_t>(LENTRIM(s))));
}

std::string read_answer(io::TextUnit& kbd, std::size_t width) {
  std::string line;
  kbd.next_line(line);
  return pad(line, width);
}

char read_answer_char(io::TextUnit& kbd) {
  std::string line;
  kbd.next_line(line);
  return line.empty() ? ' ' : line[0];
}

// With upper 'Y' both 'Y' and 'y' match; upper must itself be a capital, since the lower-case form
// is derived from it.
bool is_letter(char c, char upper) { return c == upper || c == upper + ('a' - 'A'); }

void stop_with_text(io::TextUnit& con, std::string_view text) {
  layout::write(con, "(1X,A)", text);
  throw io::RunEnd{kFixedFailureCode};
}

std::string ask_task(io::TextUnit& con, io::TextUnit& kbd, std::string_view prompt,
                     std::size_t width, int& len) {
  std::string task;
  do {
    layout::write(con, prompt);
    task = read_answer(kbd, width);
    len = LENTRIM(task);
  } while (len == 0);
  return task;
}

bool succeeds(const std::function<void()>& step) {
  return without_io_failure([&] {
    step();
    return true;
  });
}

bool without_io_failure(const std::function<bool()>& step) {
  try {
    return step();
  } catch (const io::IoFailure&) {
    return false;
  }
}

int run_console_job(const io::System& sys, int console, int keyboard,
                    const std::function<int(io::Units&)>& job) {
  // The units are local to the guarded call, so they are destroyed before its return code reaches
  // the caller.
  return io::guarded(sys, [&]() -> int {
    io::Units units(sys);
    units.connect_screen(console);
    units.connect_keyboard(keyboard);
    return job(units);
  });
}

}  // namespace common
