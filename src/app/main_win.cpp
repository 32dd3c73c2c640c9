// The Windows client's entry: the Win32 window, tray and loop, the wke
// engine from the run folder's node.dll, the program's own services, and the
// application that runs them. No command line is read; the program is
// configured by config.ini beside it.

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/crash_signals_win.h"
#include "app/fatal_errors.h"
#include "app/main_window_win.h"
#include "app/maker_library_win.h"
#include "app/program_resources_win.h"
#include "app/program_services.h"
#include "app/push_channel_control.h"
#include "app/startup_waits_win.h"
#include "app/ui_thread_win.h"
#include "config/app_config.h"
#include "display/monitor_source_win.h"
#include "display/screen_picker.h"
#include "display/screen_picker_dialog_win.h"
#include "log/log_writer.h"
#include "server/pack_client.h"
#include "server/server_link.h"
#include "sys/system_services_win.h"
#include "webview/web_view_win.h"
#include "webview/wke_engine_win.h"

namespace orvane {
namespace {

// The engine could not be loaded: sysexits' EX_UNAVAILABLE, so whatever
// starts the program sees that it did not run.
constexpr int kEngineMissingExitCode = 69;

int runMessageLoop() {
  MSG msg;
  BOOL got = 0;
  while ((got = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return got == 0 ? static_cast<int>(msg.wParam) : 0;
}

// COM on the UI thread, for as long as the program runs: the shortcuts and
// the file version go through COM objects, and the shell's file opening may.
class ComApartment {
 public:
  ComApartment() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialised_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

int run() {
  const ComApartment com;
  const std::string executablePath = runningExecutablePath();
  const AppConfig config = appConfigFor(executablePath);

  WinUiThread ui;
  // The window, the tray and the picker show the program's own icon.
  WinMainWindow window(programIcon(16));
  WriterDayLog log;
  WkeWebView view(config.runDirectory + std::string(wke::kEngineFileName),
                  [&log](std::string_view category, std::string_view message) {
                    log.write(category, message);
                  });
  WindowsSystemServices system;
  auto maker = std::make_shared<LoadedMakerLibrary>(makerLibraryPath(config));
  InstanceMutexGuard instance;
  ServerLink link;
  ServerLinkAccess server(link);
  PackClient packClient;
  WinStartupWaits waits;
  WinMonitorSource monitors;
  ScreenPicker picker(ScreenPickerParts{
      .monitors = &monitors,
      .mainWindow = &window,
      .configPath = config.configPath,
      .makeDialog = winPickerDialogMaker(window),
      .log = {},
  });
  ScreenPickerChoice choice(picker);

  static std::atomic<Application*> running{nullptr};
  Application app(ApplicationParts{
      .executablePath = executablePath,
      .window = window,
      .view = view,
      .ui = ui,
      .system = system,
      .maker = maker,
      .instance = instance,
      .log = log,
      .server = server,
      .waits = waits,
      .picker = choice,
      .makePushChannel =
          [&packClient, &link](const PushParts& parts) {
            return makePushChannelControl(parts, packClient, link);
          },
      .installFatalErrorHandlers =
          [] {
            const auto report = [](int code, const std::string& message) {
              if (Application* current = running.load()) current->onFatalError(code, message);
            };
            installTerminateHandler(report);
            installCrashHandlers();
          },
      .instanceHeld = {},
      // The loop ends once the teardown is done.
      .ended = [] { PostQuitMessage(0); },
  });
  running = &app;
  // Log off and shut down end the program as the tray's "退出" does.
  window.setSessionEndingHandler([&app] { app.requestExit(); });

  const StartupResult started = app.start();
  if (started == StartupResult::Running && !window.isDestroyed()) runMessageLoop();
  // Whatever ended the loop, the teardown has run (or runs now).
  app.teardown();
  running = nullptr;
  return view.engineMissing() ? kEngineMissingExitCode : 0;
}

}  // namespace
}  // namespace orvane

// No command line is read.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return orvane::run(); }
