/*
 * Windows side of the file-system interface: toWide turns each UTF-8 path into UTF-16 for the wide
 * Win32 calls. FileHandle holds each handle, so it closes on every return. Files are opened
 * sharing read, write and delete with other programs. replaceFile writes a temporary sibling,
 * flushes it and moves it over the target; if that fails, it rewrites the target in place.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <memory>

#include "sys/file_system.h"
#include "sys/wide_text_win.h"

namespace orvane::files {
namespace {

using text::toWide;

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

FileHandle openFile(const std::wstring& path, DWORD access, DWORD disposition) {
  HANDLE h =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  // An invalid handle becomes null, so the unique_ptr tests false and never passes
  // INVALID_HANDLE_VALUE to its deleter.
  return FileHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

bool writeAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    // WriteFile takes a DWORD count, so large data goes in chunks of at most 1 GiB. A zero-byte
    // write counts as failure, which stops the loop from spinning.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesW(toWide(path).c_str()); }

}  // namespace

ReadResult readWholeFile(const std::string& path, std::string& out) {
  const FileHandle file = openFile(toWide(path), GENERIC_READ, OPEN_EXISTING);
  if (!file) {
    // The error is read before any other call can overwrite it. A missing folder counts as
    // Missing, just as a missing file does.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                          : ReadResult::Failed;
  }
  out.clear();
  char buffer[16384];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return ReadResult::Failed;
    if (n == 0) break;
    out.append(buffer, n);
  }
  return ReadResult::Ok;
}

bool replaceFile(const std::string& path, std::string_view contents) {
  const std::wstring target = toWide(path);
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // For target a.ini, process 42 and thread 7, the sibling is a.ini.42-7.tmp, so writers in
    // other threads or processes do not share it.
    const std::wstring temp = target + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetCurrentThreadId()) + L".tmp";
    bool ok = false;
    // The handle lives only inside this block, so it is closed before MoveFileExW runs.
    if (FileHandle file = openFile(temp, GENERIC_WRITE, CREATE_ALWAYS)) {
      ok = writeAll(file.get(), contents) && FlushFileBuffers(file.get());
    }
    // MOVEFILE_WRITE_THROUGH makes the move return only after it has reached the disk.
    if (ok && MoveFileExW(temp.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    DeleteFileW(temp.c_str());
  }
  // CREATE_ALWAYS creates a missing file or truncates an existing one.
  const FileHandle file = openFile(target, GENERIC_WRITE, CREATE_ALWAYS);
  return file && writeAll(file.get(), contents);
}

bool exists(const std::string& path) { return attributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool isDirectory(const std::string& path) {
  const DWORD attributes = attributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool makeDirectory(const std::string& path) {
  if (CreateDirectoryW(toWide(path).c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS && isDirectory(path);
}

bool removeFile(const std::string& path) { return DeleteFileW(toWide(path).c_str()) != 0; }

std::vector<std::string> fileNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::string pattern = folder;
  // For the folder logs, the pattern becomes logs\* (one backslash). An empty folder searches the
  // current directory with *.
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(toWide(pattern + "*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    names.push_back(text::fromWide(name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

std::FILE* openForAppend(const std::string& path) {
  // Share mode and no inheritance as the day log needs; the C stream on top
  // keeps the writer's buffering.
  HANDLE h = CreateFileW(toWide(path).c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // Once this succeeds the descriptor owns the handle; on failure the handle is still ours to
  // close.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_APPEND | _O_BINARY);
  if (fd < 0) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, "ab");
  // Closing the descriptor also closes the handle it owns.
  if (stream == nullptr) _close(fd);
  return stream;
}

}  // namespace orvane::files
