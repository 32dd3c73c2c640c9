#pragma once
// The maker's library common.dll, loaded by name from the program's run
// folder. Its three functions are looked up once, when it is loaded; a
// missing library or function does not stop the program: the machine name
// and message texts are then empty and an update does nothing, and problem()
// says why.
//
// The library's texts are code page 936 (the deployed library is written for
// it): program text is converted on the way in, the machine name on the way
// out. The login text is handed back as the library made it, since it goes
// to the server unchanged.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/maker_library.h"

namespace orvane {

inline constexpr std::string_view kMakerLibraryFileName = "common.dll";

// runDirectory + the library's file name.
std::string makerLibraryPath(const AppConfig& config);

class LoadedMakerLibrary final : public MakerLibrary {
 public:
  explicit LoadedMakerLibrary(const std::string& libraryPath);
  // Unloads the library: no call may still be running in it (the program
  // keeps the object until its threads have ended).
  ~LoadedMakerLibrary() override;
  LoadedMakerLibrary(const LoadedMakerLibrary&) = delete;
  LoadedMakerLibrary& operator=(const LoadedMakerLibrary&) = delete;

  bool loaded() const { return module_ != nullptr; }

  std::string machineName() override;
  std::string loginText(const std::string& c, const std::string& a, const std::string& uid,
                        const std::optional<std::string>& data) override;
  void update(const UpdateArguments& arguments) override;
  std::string problem() const override { return problem_; }

 private:
  // The library's functions use the C calling convention (cdecl on i686).
  using GetPcNameFunction = const char*(__cdecl*)();
  using MessageFunction = const char*(__cdecl*)(const char*, const char*, const char*, const char*);
  using UpdateFunction = void(__cdecl*)(const char*, const char*, const char*, const char*,
                                        const char*, const char*, const char*, const char*,
                                        const char*);

  struct Unloader {
    void operator()(void* module) const;
  };
  std::unique_ptr<void, Unloader> module_;
  GetPcNameFunction getPcName_ = nullptr;
  MessageFunction message_ = nullptr;
  UpdateFunction update_ = nullptr;
  std::string problem_;
};

}  // namespace orvane
