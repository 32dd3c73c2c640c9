#pragma once
// The picker's form on Windows: a window of the class "ZAVUduvedC" owned by
// the main window and modal over it, with the form's fixed layout in pixels:
// the label "选择屏幕", the drop-down list of monitors and the note below
// them. Its modal loop is its own, so the thread's other windows (hand-overs
// from other threads among them) keep being served while it is open.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/screen_picker_dialog.h"

namespace orvane {

class WinWindowHost;

// The combo box's control id, as WM_COMMAND carries it.
inline constexpr int kPickerComboId = 101;

class WinScreenPickerDialog final : public ScreenPickerDialog {
 public:
  // `owner` (may be null) is the window it is modal over.
  explicit WinScreenPickerDialog(HWND owner);
  ~WinScreenPickerDialog() override;  // destroys the form
  WinScreenPickerDialog(const WinScreenPickerDialog&) = delete;
  WinScreenPickerDialog& operator=(const WinScreenPickerDialog&) = delete;

  void setCaption(const std::string& caption) override;
  void setItems(const std::vector<std::string>& texts) override;
  void setSelection(int position) override;
  int selection() const override;
  void setSelectedHandler(std::function<void()> handler) override;
  // Disables the owner, shows the form and turns the thread's messages
  // until close() or the user's close; a WM_QUIT met on the way closes it
  // and is left for the loop outside.
  void runModal() override;
  void close() override;
  bool isClosed() const override { return closed_; }

  // The windows, for tests; null once the form is destroyed.
  HWND window() const { return window_; }
  HWND label() const { return label_; }
  HWND comboBox() const { return combo_; }
  HWND note() const { return note_; }

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HWND owner_ = nullptr;
  HWND window_ = nullptr;
  HWND label_ = nullptr;
  HWND combo_ = nullptr;
  HWND note_ = nullptr;
  HFONT font_ = nullptr;
  std::function<void()> selected_;
  bool ownerDisabled_ = false;
  bool closed_ = false;
};

// The picker's dialog maker for the Windows client: each opening gets a
// form modal over the host's window as it is at that time. The host must
// outlive the maker.
std::function<std::unique_ptr<ScreenPickerDialog>()> winPickerDialogMaker(
    const WinWindowHost& host);

}  // namespace orvane
