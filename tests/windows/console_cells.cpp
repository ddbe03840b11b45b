// The wine suite's hands inside the console:
//   console_cells paint           coloured text over the window from row 3,
//                                 characters in and out of code page 437
//   console_cells dump FILE       the window's cells, one row a line, each
//                                 cell as the UTF-16 character and the
//                                 attributes in hex; then the cursor
//   console_cells buffer FILE     the same of the whole buffer; then the
//                                 window's first and last row and the cursor,
//                                 0-based: "window TOP BOTTOM cursor ROW COLUMN"
//   console_cells height ROWS     the buffer made ROWS rows high, its width kept
//   console_cells run FILE PROGRAM [ARGUMENT...]
//                                 runs the program in this console, ends with
//                                 its exit status, and writes that status, the
//                                 processor time it used and the time it ran,
//                                 the console's input mode and cursor before
//                                 and after it, and
//                                 the keys left unread; and the buffer before
//                                 and after it to FILE.before and FILE.after.
//                                 FILE.ready appears once the program has
//                                 taken the console (the cursor hidden, as
//                                 both programs' first screen step does)
//   console_cells crash FILE PROGRAM [ARGUMENT...]
//                                 the same, and once the program has taken
//                                 the console (the cursor hidden, as the menu
//                                 program's first step does), it crashes: a
//                                 thread of its own runs at address 0
//   console_cells mouse FILE EVENTS PROGRAM [ARGUMENT...]
//                                 the same as run, and once the program has
//                                 turned mouse input on, the console's input
//                                 mode then goes into FILE ("watched MODE")
//                                 and EVENTS into the console, in one write,
//                                 before FILE.ready appears. EVENTS, joined
//                                 by commas ("-" for none): click:ROW.COLUMN
//                                 and right:ROW.COLUMN (a press and a
//                                 release of the left or the right button on
//                                 a cell of the window, 1-based), up and down
//                                 (the wheel, a notch), enter (the key)
// It ignores Ctrl-C and Ctrl-Break itself, so that `run` outlives a program
// that they end.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// A report that appears whole: written under another name, then renamed, so
// a suite that waits for the name never reads it half written.
class Report {
 public:
  explicit Report(const wchar_t* name) : name_(name), part_(name_ + L".part"), out_(_wfopen(part_.c_str(), L"wb")) {}
  ~Report() {
    if (out_ == nullptr) return;
    std::fclose(out_);
    MoveFileExW(part_.c_str(), name_.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  FILE* file() const { return out_; }

 private:
  std::wstring name_;
  std::wstring part_;
  FILE* out_;
};

constexpr int kFirstPaintedRow = 2;  // 0-based

HANDLE console_output() {
  return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

HANDLE console_input() {
  return CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}

int paint() {
  // é, a shade, a box corner and ü are in code page 437; € and ő are not.
  static const wchar_t kText[] = L"Lorem ipsum \u00e9\u2591\u2554\u00fc dolor \u20ac sit \u0151 amet 0123456789 ";
  const int length = static_cast<int>(std::wcslen(kText));
  HANDLE output = console_output();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  SMALL_RECT window = info.srWindow;
  window.Top = static_cast<SHORT>(window.Top + kFirstPaintedRow);
  const int rows = window.Bottom - window.Top + 1, columns = window.Right - window.Left + 1;
  if (rows <= 0) return 1;
  std::vector<CHAR_INFO> cells(static_cast<size_t>(rows * columns));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      CHAR_INFO& cell = cells[static_cast<size_t>(row * columns + column)];
      cell.Char.UnicodeChar = kText[(row * 7 + column) % length];
      cell.Attributes = static_cast<WORD>((row * 16 + column * 3) & 0xFF);
    }
  }
  const COORD size{static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
  WriteConsoleOutputW(output, cells.data(), size, COORD{0, 0}, &window);
  return 0;
}

// The cells of `rect` of the buffer, one row a line.
void write_cells(FILE* out, HANDLE output, SMALL_RECT rect) {
  const int rows = rect.Bottom - rect.Top + 1, columns = rect.Right - rect.Left + 1;
  std::vector<CHAR_INFO> cells(static_cast<size_t>(rows * columns));
  const COORD size{static_cast<SHORT>(columns), static_cast<SHORT>(rows)};
  ReadConsoleOutputW(output, cells.data(), size, COORD{0, 0}, &rect);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const CHAR_INFO& cell = cells[static_cast<size_t>(row * columns + column)];
      std::fprintf(out, "%04X%04X", cell.Char.UnicodeChar, cell.Attributes);
    }
    std::fputc('\n', out);
  }
}

// The window's cells and the cursor, or with `whole_buffer` the buffer's
// cells and where the window and the cursor are in it.
int dump(const wchar_t* file, bool whole_buffer) {
  HANDLE output = console_output();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleScreenBufferInfo(output, &info);
  GetConsoleCursorInfo(output, &cursor);
  const Report report(file);
  FILE* out = report.file();
  if (out == nullptr) return 1;
  if (whole_buffer) {
    write_cells(out, output, SMALL_RECT{0, 0, static_cast<SHORT>(info.dwSize.X - 1), static_cast<SHORT>(info.dwSize.Y - 1)});
    std::fprintf(out, "window %d %d cursor %d %d\n", info.srWindow.Top, info.srWindow.Bottom, info.dwCursorPosition.Y,
                 info.dwCursorPosition.X);
  } else {
    write_cells(out, output, info.srWindow);
    std::fprintf(out, "cursor %d %d %s %lu\n", info.dwCursorPosition.Y - info.srWindow.Top + 1,
                 info.dwCursorPosition.X - info.srWindow.Left + 1, cursor.bVisible ? "shown" : "hidden", cursor.dwSize);
  }
  return 0;
}

int set_height(const wchar_t* rows) {
  HANDLE output = console_output();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output, &info);
  return SetConsoleScreenBufferSize(output, COORD{info.dwSize.X, static_cast<SHORT>(_wtoi(rows))}) ? 0 : 1;
}

std::string console_state(HANDLE input, HANDLE output) {
  DWORD mode = 0;
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleMode(input, &mode);
  GetConsoleCursorInfo(output, &cursor);
  char text[64];
  std::snprintf(text, sizeof text, "mode %lX cursor %s %lu", mode, cursor.bVisible ? "shown" : "hidden", cursor.dwSize);
  return text;
}

// The characters of the key presses waiting in the console's input buffer.
std::string unread_keys(HANDLE input) {
  INPUT_RECORD events[64];
  DWORD count = 0;
  PeekConsoleInputW(input, events, 64, &count);
  std::string keys;
  for (DWORD i = 0; i < count; ++i) {
    const KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
    if (events[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.UnicodeChar >= 0x20 && key.uChar.UnicodeChar < 0x7F) {
      keys += static_cast<char>(key.uChar.UnicodeChar);
    }
  }
  return keys;
}

// The processor time the process used and the time it ran, in milliseconds.
struct Times {
  uint64_t cpu_ms = 0;
  uint64_t wall_ms = 0;
};

Times times_of(HANDLE process) {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return {};
  auto ms = [](const FILETIME& time) {
    return ((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 10000;
  };
  return Times{ms(kernel) + ms(user), ms(ended) - ms(created)};
}

// Waits until the console's cursor is hidden or the process has ended.
void wait_for_hidden_cursor(HANDLE output, HANDLE process) {
  CONSOLE_CURSOR_INFO cursor{};
  while (GetConsoleCursorInfo(output, &cursor) && cursor.bVisible && WaitForSingleObject(process, 20) == WAIT_TIMEOUT) {
  }
}

// Waits until the console's input mode has mouse input or the process has
// ended; gives the mode.
DWORD wait_for_mouse_input(HANDLE input, HANDLE process) {
  DWORD mode = 0;
  while (GetConsoleMode(input, &mode) && (mode & ENABLE_MOUSE_INPUT) == 0 &&
         WaitForSingleObject(process, 20) == WAIT_TIMEOUT) {
  }
  return mode;
}

INPUT_RECORD mouse_record(const wchar_t* cell, DWORD buttons, DWORD flags, const SMALL_RECT& window) {
  INPUT_RECORD record{};
  record.EventType = MOUSE_EVENT;
  int row = 1, column = 1;
  if (cell != nullptr) std::swscanf(cell, L"%d.%d", &row, &column);
  record.Event.MouseEvent.dwMousePosition = COORD{static_cast<SHORT>(window.Left + column - 1),
                                                  static_cast<SHORT>(window.Top + row - 1)};
  record.Event.MouseEvent.dwButtonState = buttons;
  record.Event.MouseEvent.dwEventFlags = flags;
  return record;
}

INPUT_RECORD enter_key(bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  KEY_EVENT_RECORD& key = record.Event.KeyEvent;
  key.bKeyDown = down;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = VK_RETURN;
  key.wVirtualScanCode = 0x1C;
  key.uChar.UnicodeChar = L'\r';
  return record;
}

// The events of a list like "click:8.12,down,enter", for a console whose
// window is `window`.
std::vector<INPUT_RECORD> input_events(const std::wstring& list, const SMALL_RECT& window) {
  constexpr DWORD kWheelNotch = WHEEL_DELTA << 16;
  std::vector<INPUT_RECORD> events;
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(L',', at);
    if (end == std::wstring::npos) end = list.size();
    const std::wstring word = list.substr(at, end - at);
    const size_t colon = word.find(L':');
    const std::wstring name = word.substr(0, colon);
    const wchar_t* cell = colon == std::wstring::npos ? nullptr : word.c_str() + colon + 1;
    if (name == L"click" || name == L"right") {
      const DWORD button = name == L"click" ? FROM_LEFT_1ST_BUTTON_PRESSED : RIGHTMOST_BUTTON_PRESSED;
      events.push_back(mouse_record(cell, button, 0, window));
      events.push_back(mouse_record(cell, 0, 0, window));
    } else if (name == L"up" || name == L"down") {
      events.push_back(mouse_record(cell, name == L"up" ? kWheelNotch : static_cast<DWORD>(-kWheelNotch), MOUSE_WHEELED, window));
    } else if (name == L"enter") {
      events.push_back(enter_key(true));
      events.push_back(enter_key(false));
    }
    at = end + 1;
  }
  return events;
}

// What `run` does once the program has taken the console: say so, crash
// it, or give it mouse events.
struct OnceTaken {
  enum class Kind { kReady, kCrash, kMouse } kind = Kind::kReady;
  const wchar_t* events = nullptr;  // kMouse's list
};

int run(const wchar_t* file, int argc, wchar_t** argv, OnceTaken once = {}) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) line += (i > 0 ? L" " : L"") + std::wstring(argv[i]);
  HANDLE input = console_input();
  HANDLE output = console_output();
  const std::wstring buffer_file = file;
  dump((buffer_file + L".before").c_str(), true);
  const std::string before = console_state(input, output);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) return 1;
  wait_for_hidden_cursor(output, process.hProcess);
  std::string watched;
  if (once.kind == OnceTaken::Kind::kMouse) {
    char text[32];
    std::snprintf(text, sizeof text, "watched mode %lX\n", wait_for_mouse_input(input, process.hProcess));
    watched = text;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(output, &info);
    const std::vector<INPUT_RECORD> events = input_events(once.events, info.srWindow);
    DWORD written = 0;
    if (!events.empty()) WriteConsoleInputW(input, events.data(), static_cast<DWORD>(events.size()), &written);
  }
  if (once.kind == OnceTaken::Kind::kCrash) {
    if (HANDLE thread = CreateRemoteThread(process.hProcess, nullptr, 0, nullptr, nullptr, 0, nullptr)) CloseHandle(thread);
  } else if (FILE* ready = _wfopen((buffer_file + L".ready").c_str(), L"wb")) {
    std::fclose(ready);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  dump((buffer_file + L".after").c_str(), true);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  const Report report(file);
  FILE* out = report.file();
  if (out == nullptr) return 1;
  const Times times = times_of(process.hProcess);
  std::fprintf(out, "status %lX\ncpu_ms %llu\nwall_ms %llu\nbefore %s\nafter %s\nunread %s\n%s", status,
               static_cast<unsigned long long>(times.cpu_ms), static_cast<unsigned long long>(times.wall_ms),
               before.c_str(), console_state(input, output).c_str(), unread_keys(input).c_str(), watched.c_str());
  return static_cast<int>(status);
}

BOOL WINAPI ignore(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  SetConsoleCtrlHandler(ignore, TRUE);
  if (argc == 2 && std::wcscmp(argv[1], L"paint") == 0) return paint();
  if (argc == 3 && std::wcscmp(argv[1], L"dump") == 0) return dump(argv[2], false);
  if (argc == 3 && std::wcscmp(argv[1], L"buffer") == 0) return dump(argv[2], true);
  if (argc == 3 && std::wcscmp(argv[1], L"height") == 0) return set_height(argv[2]);
  if (argc >= 4 && std::wcscmp(argv[1], L"run") == 0) return run(argv[2], argc - 3, argv + 3);
  if (argc >= 4 && std::wcscmp(argv[1], L"crash") == 0) return run(argv[2], argc - 3, argv + 3, {OnceTaken::Kind::kCrash});
  if (argc >= 5 && std::wcscmp(argv[1], L"mouse") == 0) {
    return run(argv[2], argc - 4, argv + 4, {OnceTaken::Kind::kMouse, argv[3]});
  }
  std::fprintf(stderr, "usage: console_cells paint | dump FILE | buffer FILE | height ROWS |"
                       " run FILE PROGRAM [ARGUMENT...] | crash FILE PROGRAM [ARGUMENT...] |"
                       " mouse FILE EVENTS PROGRAM [ARGUMENT...]\n");
  return 2;
}
