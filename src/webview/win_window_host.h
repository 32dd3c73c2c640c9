#pragma once
// How the wke web view finds the window to live in: the Win32 main window
// offers its handle, so the web view needs no more of the application than
// this.

#include <windows.h>

namespace orvane {

class WinWindowHost {
 public:
  // The window; null once it is destroyed (still there while the destroy
  // handler runs).
  virtual HWND windowHandle() const = 0;

 protected:
  ~WinWindowHost() = default;
};

}  // namespace orvane
