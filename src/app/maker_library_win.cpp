/*
 * Windows form of the loaded maker library. It loads the library with LoadLibraryW with the
 * system's error boxes turned off, then does the same three lookups and problem_ reporting as
 * elsewhere. Text is converted at the boundary: every argument goes from UTF-8 to GBK, the machine
 * name comes back from GBK, and the login text is returned as the library's own bytes.
 * systemMessage turns a load error code into readable log text.
 */
#include "app/maker_library_win.h"

#include <windows.h>

#include <array>

#include "sys/codepage.h"
#include "sys/wide_text_win.h"

namespace orvane {
namespace {

template <typename Function>
Function lookUp(HMODULE module, const char* name) {
  // GetProcAddress answers a generic function pointer; the library's
  // declared type is what the call needs.
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// nullopt stays nullopt, so the library still receives a null pointer for it.
std::optional<std::string> toLibraryText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return utf8ToGbk(*text);
}

const char* pointerTo(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

// The system's text for an error code, as program text.
std::string systemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and writes its address into buffer, hence
  // the cast of &buffer; LocalFree releases it. On failure n is 0 and buffer is null, so the
  // message stays empty and only the code is shown.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer != nullptr ? buffer : L"", n);
  if (buffer != nullptr) LocalFree(buffer);
  // System texts end in a period and a line break; trimming them lets the text sit inside
  // parentheses. For example, code 5 with "Access is denied.\r\n" gives "error 5 (Access is
  // denied)".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return "error " + std::to_string(error) +
         (message.empty() ? "" : " (" + text::fromWide(message) + ")");
}

}  // namespace

std::string makerLibraryPath(const AppConfig& config) {
  return config.runDirectory + std::string(kMakerLibraryFileName);
}

void LoadedMakerLibrary::Unloader::operator()(void* module) const {
  FreeLibrary(static_cast<HMODULE>(module));
}

LoadedMakerLibrary::LoadedMakerLibrary(const std::string& libraryPath) {
  // No "cannot find the library" box from the system: a missing library is
  // a result here.
  const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(text::toWide(libraryPath).c_str());
  // Read straight after the load, before the next call can overwrite the last error.
  const DWORD error = GetLastError();
  SetErrorMode(previousMode);
  module_.reset(module);
  if (module == nullptr) {
    problem_ = makerLibraryLoadFailure(libraryPath, systemMessage(error));
    return;
  }
  getPcName_ = lookUp<GetPcNameFunction>(module, "fun_GetPCName");
  message_ = lookUp<MessageFunction>(module, "_fun_msg");
  update_ = lookUp<UpdateFunction>(module, "_fun_update");
  std::vector<std::string> missing;
  if (getPcName_ == nullptr) missing.emplace_back("fun_GetPCName");
  if (message_ == nullptr) missing.emplace_back("_fun_msg");
  if (update_ == nullptr) missing.emplace_back("_fun_update");
  if (!missing.empty()) problem_ = makerLibraryMissingFunctions(libraryPath, missing);
}

LoadedMakerLibrary::~LoadedMakerLibrary() = default;

std::string LoadedMakerLibrary::machineName() {
  if (getPcName_ == nullptr) return {};
  const char* name = getPcName_();
  // The library's name is GBK and is converted to the program's UTF-8.
  return name != nullptr ? gbkToUtf8(name) : std::string();
}

std::string LoadedMakerLibrary::loginText(const std::string& c, const std::string& a,
                                          const std::string& uid,
                                          const std::optional<std::string>& data) {
  if (message_ == nullptr) return {};
  // Kept in a named variable so its buffer outlives the call. The converted temporaries for c, a
  // and uid last until the end of the full expression, which includes the call.
  const std::optional<std::string> libraryData = toLibraryText(data);
  // Copied at once: the library reuses its buffer on the next call.
  const char* text = message_(utf8ToGbk(c).c_str(), utf8ToGbk(a).c_str(), utf8ToGbk(uid).c_str(),
                              pointerTo(libraryData));
  return text != nullptr ? std::string(text) : std::string();
}

void LoadedMakerLibrary::update(const UpdateArguments& arguments) {
  if (update_ == nullptr) return;
  // The converted copies live in this array across the call, because the pointers handed to the
  // library point into them.
  std::array<std::optional<std::string>, 9> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = toLibraryText(arguments[i]);
  update_(pointerTo(texts[0]), pointerTo(texts[1]), pointerTo(texts[2]), pointerTo(texts[3]),
          pointerTo(texts[4]), pointerTo(texts[5]), pointerTo(texts[6]), pointerTo(texts[7]),
          pointerTo(texts[8]));
}

}  // namespace orvane
