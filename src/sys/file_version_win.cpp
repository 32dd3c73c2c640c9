/*
 * Opens COM for the length of one call, asks a Scripting.FileSystemObject for GetFileVersion and
 * converts the answer to UTF-8; any failure gives an empty string.
 */
#include "sys/file_version_win.h"

#include "sys/com_dispatch_win.h"
#include "sys/wide_text_win.h"

namespace orvane {

std::string fileVersionOf(const std::string& path) {
  const com::Apartment apartment;
  const com::Dispatch files = com::Dispatch::create(L"Scripting.FileSystemObject");
  std::wstring version;
  if (!files.callForText(L"GetFileVersion", text::toWide(path), version)) return {};
  return text::fromWide(version);
}

}  // namespace orvane
