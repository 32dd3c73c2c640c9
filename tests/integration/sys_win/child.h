#pragma once
// Starts the helper program child_process.exe of these tests as a process of
// its own and waits for it.

#include <windows.h>

#include <string>

namespace orvane::testing {

class Child {
 public:
  // Starts ORVANE_CHILD_PROCESS with `arguments`; started() says whether it ran.
  explicit Child(const std::string& arguments);
  ~Child();  // ends the process when it still runs
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return process_ != nullptr; }
  DWORD id() const { return id_; }
  // The exit code, or -1 when it did not end within the time.
  int wait(DWORD milliseconds = 30000);
  void end();

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

// What `Child` starts, as a full Windows path.
std::string childProgram();
// A path the build gave (a Linux path under Wine) as the full Windows path
// the program sees ("Z:\\...").
std::string fullPath(const std::string& path);

}  // namespace orvane::testing
