/*
 * Starts the interpreter a program names as a child process that inherits the handles and shares
 * the console, waits until it ends, and turns a failed start into an MS-DOS error code. The name
 * \COMMAND.COM, matched without regard to case, is swapped for cmd.exe in the system directory.
 */
#include "machine/windows/child_process.hpp"

#include <windows.h>

#include "machine/machine.hpp"
#include "machine/windows/wide_text.hpp"

namespace kt {
namespace {

std::wstring interpreter(const std::string& program) {
  if (CompareStringOrdinal(to_utf16(program).c_str(), -1, L"\\COMMAND.COM", -1, TRUE) != CSTR_EQUAL) {
    return to_utf16(program);
  }
  wchar_t system[MAX_PATH];
  UINT length = GetSystemDirectoryW(system, MAX_PATH);
  // A failed call or a directory name too long for the buffer falls back to the bare name cmd.exe.
  if (length == 0 || length >= MAX_PATH) return L"cmd.exe";
  return std::wstring(system, length) + L"\\cmd.exe";
}

// Only the memory failures are told apart; every other reason a start fails counts as file not
// found.
int dos_error(DWORD error) {
  switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return kDosNotEnoughMemory;
    default:
      return kDosFileNotFound;
  }
}

}  // namespace

int run_and_wait(const std::string& program, const std::string& arguments) {
  const std::wstring path = interpreter(program);
  std::wstring line = L"\"" + path + L"\" " + to_utf16(arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    return dos_error(GetLastError());
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  return kDosOk;
}

}  // namespace kt
