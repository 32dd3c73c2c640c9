/*
 * Loads the maker's library with dlopen and wraps its three exported functions. The constructor
 * resolves them once and records in problem_ either the load failure or the missing names. Each
 * later call checks its own pointer first, so a missing function gives an empty answer or does
 * nothing. Text passes through as UTF-8, and an absent optional becomes a null pointer.
 */
#include "app/maker_library_posix.h"

#include <dlfcn.h>

#include "sys/utf.h"

namespace orvane {

namespace {

template <typename Function>
Function lookUp(void* handle, const char* name) {
  // The one cast from a data pointer to a function pointer that dlsym needs.
  return reinterpret_cast<Function>(dlsym(handle, name));
}

const char* pointerTo(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

}  // namespace

std::string makerLibraryPath(const AppConfig& config) {
  return config.runDirectory + std::string(kMakerLibraryFileName);
}

// unique_ptr calls this only for a non-null handle, so a failed dlopen is never passed to dlclose.
void LoadedMakerLibrary::Unloader::operator()(void* handle) const { dlclose(handle); }

LoadedMakerLibrary::LoadedMakerLibrary(const std::string& libraryPath)
    : handle_(dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) {
    // dlerror may give null, so there is a fixed fallback reason.
    const char* reason = dlerror();
    problem_ = makerLibraryLoadFailure(libraryPath, reason != nullptr ? reason : "dlopen failed");
    return;
  }
  getPcName_ = lookUp<GetPcNameFunction>(handle_.get(), "fun_GetPCName");
  message_ = lookUp<MessageFunction>(handle_.get(), "_fun_msg");
  update_ = lookUp<UpdateFunction>(handle_.get(), "_fun_update");
  // All three lookups finish before the report, so one message names every missing function, for
  // example "缺少函数 _fun_msg,_fun_update (path)".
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
  // Program text is UTF-8; a host name is whatever bytes the system holds.
  return name != nullptr ? text::sanitizeUtf8(name) : std::string();
}

std::string LoadedMakerLibrary::loginText(const std::string& c, const std::string& a,
                                          const std::string& uid,
                                          const std::optional<std::string>& data) {
  if (message_ == nullptr) return {};
  // Copied at once: the library reuses its buffer on the next call.
  const char* text = message_(c.c_str(), a.c_str(), uid.c_str(), pointerTo(data));
  // A null from the library becomes an empty string, which callers read as no text.
  return text != nullptr ? std::string(text) : std::string();
}

void LoadedMakerLibrary::update(const UpdateArguments& arguments) {
  if (update_ == nullptr) return;
  // Slots that hold nullopt reach the library as null pointers, in the array's order.
  update_(pointerTo(arguments[0]), pointerTo(arguments[1]), pointerTo(arguments[2]),
          pointerTo(arguments[3]), pointerTo(arguments[4]), pointerTo(arguments[5]),
          pointerTo(arguments[6]), pointerTo(arguments[7]), pointerTo(arguments[8]));
}

}  // namespace orvane
