/*
 * Builds the picker's form as a top-level window whose procedure finds its WinScreenPickerDialog
 * through the window's user data, which is set at WM_NCCREATE from the pointer passed to
 * CreateWindowExW and cleared at WM_NCDESTROY. The constructor creates the form and its three
 * children and gives them the system message font. setItems, setSelection and selection reach the
 * combo box by messages, and an operator's change of selection comes back as WM_COMMAND to the
 * selected handler. runModal turns messages until closed_ is set; close sets it, re-enables the
 * owner, hides the form and posts a message to wake the loop.
 */
#include "display/screen_picker_dialog_win.h"

#include <exception>
#include <utility>

#include "sys/wide_text_win.h"
#include "webview/win_window_host.h"

namespace orvane {

namespace {

constexpr const wchar_t* kWindowClass = L"ZAVUduvedC";

// The form, in pixels: the window's outer place, the controls' places in
// its client area.
constexpr int kFormLeft = 50;
constexpr int kFormTop = 50;
constexpr int kFormWidth = 275;
constexpr int kFormHeight = 167;

struct Place {
  int x, y, width, height;
};
constexpr Place kLabelPlace{8, 17, 48, 17};
constexpr Place kComboPlace{61, 17, 200, 20};
constexpr Place kNotePlace{27, 57, 216, 64};
// Room for the list a drop-down combo box opens below itself.
constexpr int kComboListHeight = 160;

// The height is passed apart from the place because a combo box's window height must include its
// drop-down list; the control id travels in the HMENU parameter, which is how a child window gets
// its id.
HWND makeChild(HWND parent, const wchar_t* windowClass, const std::wstring& text, DWORD style,
               const Place& place, int height, int id) {
  return CreateWindowExW(0, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style, place.x,
                         place.y, place.width, height, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

WinScreenPickerDialog::WinScreenPickerDialog(HWND owner) : owner_(owner) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  // Runs for each form made; once the class exists a later registration fails and the existing
  // class, with this same procedure, stays in use.
  RegisterClassExW(&windowClass);

  const std::wstring caption = text::toWide(kPickerCaptionSuffix);
  // Passing this as the creation parameter lets WM_NCCREATE bind the window to this object before
  // any other message needs it.
  window_ =
      CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kWindowClass, caption.c_str(),
                      WS_POPUP | WS_CAPTION | WS_SYSMENU, kFormLeft, kFormTop, kFormWidth,
                      kFormHeight, owner, nullptr, GetModuleHandleW(nullptr), this);
  // Without a window the form counts as closed, so runModal returns at once and the setters,
  // finding null handles, do nothing.
  if (window_ == nullptr) {
    closed_ = true;
    return;
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  label_ = makeChild(window_, L"STATIC", text::toWide(kPickerLabelText), SS_LEFT, kLabelPlace,
                     kLabelPlace.height, 0);
  combo_ = makeChild(window_, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                     kComboPlace, kComboPlace.height + kComboListHeight, kPickerComboId);
  const std::wstring note =
      text::toWide(kPickerNoteHeading) + L"\r\n" + text::toWide(kPickerNoteBody);
  note_ = makeChild(window_, L"STATIC", note, SS_LEFT, kNotePlace, kNotePlace.height, 0);
  // Children that failed to create are skipped, and without a font all of them keep the default
  // one.
  for (HWND child : {label_, combo_, note_}) {
    if (child != nullptr && font_ != nullptr) {
      SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
  }
}

WinScreenPickerDialog::~WinScreenPickerDialog() {
  selected_ = nullptr;
  // Clearing the handler first keeps messages handled during destruction from calling back into
  // the picker; close also re-enables the owner before the form goes.
  close();
  if (window_ != nullptr) {
    HWND window = window_;
    // DestroyWindow sends WM_NCDESTROY, which resets window_ and the child handles to null, so the
    // accessors then report the form gone.
    DestroyWindow(window);
  }
  // Deleted only after the windows, since the controls use the font until they are destroyed.
  if (font_ != nullptr) DeleteObject(font_);
}

LRESULT CALLBACK WinScreenPickerDialog::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                        LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<WinScreenPickerDialog*>(
        reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    // Known from here on: the creation's own messages are answered with it.
    created->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  // Messages that arrive before WM_NCCREATE find no user data and get default handling.
  auto* self = reinterpret_cast<WinScreenPickerDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  try {
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      self->window_ = nullptr;
      self->label_ = nullptr;
      self->combo_ = nullptr;
      self->note_ = nullptr;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handleMessage(message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind through the system's frames.
    std::terminate();
  }
}

LRESULT WinScreenPickerDialog::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Changes that arrive after close are dropped, so the handler runs at most while the form
      // waits for a choice.
      if (LOWORD(wParam) == kPickerComboId && HIWORD(wParam) == CBN_SELCHANGE && !closed_) {
        // A copy: the handler may close the form.
        const auto handler = selected_;
        if (handler) handler();
        return 0;
      }
      break;
    case WM_CLOSE:
      // The user closes the picker without a choice.
      close();
      return 0;
    case WM_DESTROY:
      // Also when the owner goes: the form goes with it.
      close();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void WinScreenPickerDialog::setCaption(const std::string& caption) {
  if (window_ != nullptr) SetWindowTextW(window_, text::toWide(caption).c_str());
}

void WinScreenPickerDialog::setItems(const std::vector<std::string>& texts) {
  if (combo_ == nullptr) return;
  SendMessageW(combo_, CB_RESETCONTENT, 0, 0);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::wstring item = text::toWide(texts[i]);
    // The list is not sorted, so the index follows the order of texts: the third text gets data 3;
    // an error result leaves that item without a number.
    const LRESULT at =
        SendMessageW(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // Each item carries its monitor's number.
    if (at >= 0) SendMessageW(combo_, CB_SETITEMDATA, static_cast<WPARAM>(at), i + 1);
  }
}

void WinScreenPickerDialog::setSelection(int position) {
  // CB_SETCURSEL reports nothing to the parent: no choice of the user's.
  if (combo_ != nullptr) SendMessageW(combo_, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

int WinScreenPickerDialog::selection() const {
  if (combo_ == nullptr) return -1;
  const LRESULT position = SendMessageW(combo_, CB_GETCURSEL, 0, 0);
  return position == CB_ERR ? -1 : static_cast<int>(position);
}

void WinScreenPickerDialog::setSelectedHandler(std::function<void()> handler) {
  selected_ = std::move(handler);
}

void WinScreenPickerDialog::runModal() {
  if (closed_ || window_ == nullptr) return;
  // Only an owner that was enabled is disabled, so close re-enables only what this form disabled.
  if (owner_ != nullptr && IsWindowEnabled(owner_)) {
    EnableWindow(owner_, FALSE);
    ownerDisabled_ = true;
  }
  ShowWindow(window_, SW_SHOW);
  SetForegroundWindow(window_);
  MSG msg;
  while (!closed_) {
    // A null window takes every message of the thread, not only the form's.
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The program is ending: the picker goes, the quit stays for the
      // loop outside.
      close();
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (got == -1) {
      close();
      break;
    }
    // Gives the form's keyboard handling, such as Tab between controls.
    if (window_ != nullptr && IsDialogMessageW(window_, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void WinScreenPickerDialog::close() {
  if (closed_) return;
  closed_ = true;
  // The owner first, so that it, not some other program, is activated when
  // the form goes.
  if (ownerDisabled_ && owner_ != nullptr && IsWindow(owner_)) EnableWindow(owner_, TRUE);
  ownerDisabled_ = false;
  // Only hidden: the window and its handles stay valid until the destructor.
  if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
  // Wakes the modal loop, which looks at the flag after each message.
  if (window_ != nullptr) PostMessageW(window_, WM_NULL, 0, 0);
}

std::function<std::unique_ptr<ScreenPickerDialog>()> winPickerDialogMaker(
    const WinWindowHost& host) {
  // The host is captured by reference and asked for its handle at each call, which is why it must
  // outlive the maker.
  return [&host]() -> std::unique_ptr<ScreenPickerDialog> {
    return std::make_unique<WinScreenPickerDialog>(host.windowHandle());
  };
}

}  // namespace orvane
