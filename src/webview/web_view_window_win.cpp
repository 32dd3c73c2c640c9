// The glue between the host window and the engine: the window's messages go
// to the engine as input, the engine's drawing goes to the window.

#include "webview/web_view_window_win.h"

#include <imm.h>
#include <windowsx.h>

#include <exception>

#include "webview/web_view_win_state.h"

namespace orvane::wke_window {

namespace {

using State = WkeWebView::State;

// Key flags from the high word of a key message's lParam.
unsigned keyFlags(LPARAM lParam) {
  const unsigned high = HIWORD(lParam);
  unsigned flags = 0;
  if ((high & KF_REPEAT) != 0) flags |= wke::kKeyRepeat;
  if ((high & KF_EXTENDED) != 0) flags |= wke::kKeyExtended;
  return flags;
}

// The engine's mouse flags are the MK_ bits of the message.
unsigned mouseFlags(WPARAM wParam) {
  unsigned flags = 0;
  if ((wParam & MK_CONTROL) != 0) flags |= wke::kMouseControl;
  if ((wParam & MK_SHIFT) != 0) flags |= wke::kMouseShift;
  if ((wParam & MK_LBUTTON) != 0) flags |= wke::kMouseLeft;
  if ((wParam & MK_MBUTTON) != 0) flags |= wke::kMouseMiddle;
  if ((wParam & MK_RBUTTON) != 0) flags |= wke::kMouseRight;
  return flags;
}

// The keys and buttons held now, as mouse flags: for a message whose wParam
// carries something else.
unsigned heldMouseFlags() {
  const auto held = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
  unsigned flags = 0;
  if (held(VK_CONTROL)) flags |= wke::kMouseControl;
  if (held(VK_SHIFT)) flags |= wke::kMouseShift;
  if (held(VK_LBUTTON)) flags |= wke::kMouseLeft;
  if (held(VK_MBUTTON)) flags |= wke::kMouseMiddle;
  if (held(VK_RBUTTON)) flags |= wke::kMouseRight;
  return flags;
}

// Signed: a captured mouse left of or above the window has negative
// coordinates.
POINT pointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

void paint(const State& s, HWND window) {
  const wke::Api& api = s.api();
  api.wkeRepaintIfNeeded(s.view);
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  RECT clip = client;
  // An empty paint rectangle stands for the whole client area.
  if (ps.rcPaint.left != ps.rcPaint.right && ps.rcPaint.top != ps.rcPaint.bottom) {
    IntersectRect(&clip, &ps.rcPaint, &client);
  }
  const int width = clip.right - clip.left;
  const int height = clip.bottom - clip.top;
  if (dc != nullptr && width != 0 && height != 0) {
    BitBlt(dc, clip.left, clip.top, width, height, api.wkeGetViewDC(s.view),
           clip.left - client.left, clip.top - client.top, SRCCOPY);
  }
  EndPaint(window, &ps);
}

void placeInputMethod(const State& s, HWND window) {
  const wke::Rect caret = s.api().wkeGetCaretRect(s.view);
  const RECT area{caret.x, caret.y, caret.x + caret.w, caret.y + caret.h};
  const POINT below{caret.x, caret.y + caret.h};
  CANDIDATEFORM candidate{};
  candidate.dwIndex = 0;
  candidate.dwStyle = CFS_EXCLUDE;
  candidate.ptCurrentPos = below;
  candidate.rcArea = area;
  COMPOSITIONFORM composition{};
  composition.dwStyle = CFS_EXCLUDE;
  composition.ptCurrentPos = below;
  composition.rcArea = area;
  HIMC context = ImmGetContext(window);
  if (context == nullptr) return;
  ImmSetCandidateWindow(context, &candidate);
  ImmSetCompositionWindow(context, &composition);
  ImmReleaseContext(window, context);
}

LRESULT handleMessage(State& s, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Kept for the whole message: the handlers below may unbind the view.
  const WNDPROC previous = s.previous;
  const wke::Api& api = s.api();
  const wke::View view = s.view;
  const auto passOn = [&] { return CallWindowProcW(previous, window, message, wParam, lParam); };
  const auto handledOr = [&](bool handled) { return handled ? LRESULT{0} : passOn(); };

  switch (message) {
    case WM_PAINT:
      paint(s, window);
      return 0;
    case WM_ERASEBKGND:
      // The page covers the window: no background flashes in between.
      return 1;
    case WM_SIZE:
      api.wkeResize(view, LOWORD(lParam), HIWORD(lParam));
      api.wkeRepaintIfNeeded(view);
      return passOn();
    case WM_KEYDOWN:
      return handledOr(
          api.wkeFireKeyDownEvent(view, static_cast<unsigned>(wParam), keyFlags(lParam), false));
    case WM_KEYUP:
      return handledOr(
          api.wkeFireKeyUpEvent(view, static_cast<unsigned>(wParam), keyFlags(lParam), false));
    case WM_CHAR:
      return handledOr(
          api.wkeFireKeyPressEvent(view, static_cast<unsigned>(wParam), keyFlags(lParam), false));
    case WM_RBUTTONDBLCLK:
      // The gesture that opens the developer tools; the page gets the double
      // click as well.
      if (s.rightDoubleClick) {
        const WebView::GestureHandler gesture = s.rightDoubleClick;
        gesture();
        if (!s.bound) return 0;
      }
      [[fallthrough]];
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: {
      if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) {
        if (GetFocus() != window) SetFocus(window);
        SetCapture(window);
      } else if (message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP) {
        ReleaseCapture();
      }
      const POINT point = pointOf(lParam);
      return handledOr(api.wkeFireMouseEvent(view, message, point.x, point.y, mouseFlags(wParam)));
    }
    case WM_CONTEXTMENU: {
      POINT point = pointOf(lParam);
      // From the keyboard the point is (-1, -1) and goes on as it is.
      if (point.x != -1 && point.y != -1) ScreenToClient(window, &point);
      // wParam is the window clicked, not key flags.
      return handledOr(api.wkeFireContextMenuEvent(view, point.x, point.y, heldMouseFlags()));
    }
    case WM_MOUSEWHEEL: {
      POINT point = pointOf(lParam);
      ScreenToClient(window, &point);
      const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      return handledOr(api.wkeFireMouseWheelEvent(view, point.x, point.y, delta,
                                                  mouseFlags(GET_KEYSTATE_WPARAM(wParam))));
    }
    case WM_SETFOCUS:
      api.wkeSetFocus(view);
      return 0;
    case WM_KILLFOCUS:
      api.wkeKillFocus(view);
      return 0;
    case WM_IME_STARTCOMPOSITION:
      placeInputMethod(s, window);
      return passOn();
    case WM_NCHITTEST:
      if (!s.resizable) return passOn();
      return hitTestBorder(window, lParam);
    case WM_GETMINMAXINFO:
      if (lParam != 0 && !applyMinMaxInfo(s, *reinterpret_cast<MINMAXINFO*>(lParam))) return 0;
      return passOn();
    case WM_DESTROY: {
      // The window's own handling first (the program's teardown runs there),
      // then the window is given back as it was.
      const LRESULT result = passOn();
      // Reached unbound when the program unbound the view on the way.
      unbindState(s);
      return result;
    }
    case WM_SETCURSOR: {
      // Over a grip the system shows its sizing cursor; over the page the
      // page chooses.
      if (LOWORD(lParam) != HTCLIENT) return passOn();
      LRESULT result = 0;
      return handledOr(api.wkeFireWindowsMessage(view, window, WM_SETCURSOR, 0, 0, &result));
    }
    default:
      return passOn();
  }
}

HHOOK tabKeyHook = nullptr;

LRESULT CALLBACK tabKeyProcedure(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0 && wParam == PM_REMOVE && lParam != 0) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && msg->hwnd != nullptr &&
        GetPropW(msg->hwnd, kWebViewProperty) != nullptr) {
      TranslateMessage(msg);
      DispatchMessageW(msg);
      // Delivered: the loop that took it gets nothing to deliver again.
      msg->message = WM_NULL;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK subclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* raw = static_cast<State*>(GetPropW(window, kWebViewProperty));
  if (raw == nullptr || !raw->bound || raw->window != window) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // Held for the whole message: the program may end the web view inside it.
  const std::shared_ptr<State> state = raw->shared_from_this();
  try {
    return handleMessage(*state, window, message, wParam, lParam);
  } catch (...) {
    // Nothing may unwind through the system's frames: the fatal-error path
    // still sees the exception here.
    std::terminate();
  }
}

void ORVANE_WKE_CALL paintUpdated(wke::View, void* param, HDC dc, int x, int y, int width,
                                  int height) {
  HWND window = static_cast<HWND>(param);
  if (!IsWindow(window) || dc == nullptr) return;
  if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) == 0) {
    const RECT area{x, y, x + width, y + height};
    InvalidateRect(window, &area, TRUE);
    return;
  }
  // A layered window takes the whole frame at once, with its alpha.
  RECT frame{};
  GetWindowRect(window, &frame);
  // The unplaced window is empty; the frame would give it the page's size.
  if (frame.right <= frame.left || frame.bottom <= frame.top) return;
  BITMAP bitmap{};
  if (GetObjectW(GetCurrentObject(dc, OBJ_BITMAP), sizeof bitmap, &bitmap) == 0) return;
  SIZE size{bitmap.bmWidth, bitmap.bmHeight};
  POINT origin{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HDC screen = GetDC(window);
  if (!UpdateLayeredWindow(window, screen, nullptr, &size, dc, &origin, 0, &blend, ULW_ALPHA)) {
    // Some drivers take only a bitmap of the screen's own kind.
    HDC copy = CreateCompatibleDC(screen);
    HBITMAP compatible = CreateCompatibleBitmap(screen, size.cx, size.cy);
    if (copy != nullptr && compatible != nullptr) {
      HGDIOBJ old = SelectObject(copy, compatible);
      BitBlt(copy, 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY | CAPTUREBLT);
      UpdateLayeredWindow(window, screen, nullptr, &size, copy, &origin, 0, &blend, ULW_ALPHA);
      SelectObject(copy, old);
    }
    if (compatible != nullptr) DeleteObject(compatible);
    if (copy != nullptr) DeleteDC(copy);
  }
  ReleaseDC(window, screen);
}

void installTabKeyHook() {
  if (tabKeyHook != nullptr) return;
  tabKeyHook = SetWindowsHookExW(WH_GETMESSAGE, tabKeyProcedure, nullptr, GetCurrentThreadId());
}

LRESULT hitTestBorder(HWND window, LPARAM lParam) {
  POINT point = pointOf(lParam);
  ScreenToClient(window, &point);
  RECT client{};
  GetClientRect(window, &client);
  return hitTestGrip(point.x, point.y, client.right - client.left, client.bottom - client.top,
                     IsZoomed(window) != FALSE);
}

bool applyMinMaxInfo(const WkeWebView::State& state, MINMAXINFO& info) {
  const SizeBounds bounds = sizeBoundsFor(state.minTrack, state.maxTrack);
  if (bounds.hasMin) info.ptMinTrackSize = {bounds.min.width, bounds.min.height};
  if (bounds.hasMax) info.ptMaxTrackSize = {bounds.max.width, bounds.max.height};
  return !bounds.any();
}

}  // namespace orvane::wke_window
