/*
 * Walks a process snapshot and returns the first process that passes the query's filters. Names,
 * folders and the exclusion list are all compared as lower-cased wide text. A process's folder is
 * fetched only when the query gives a path, since that needs opening the process.
 */
#include "sys/process_finder_win.h"

// windows.h comes before the headers that extend it.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <cwctype>
#include <memory>

#include "sys/wide_text_win.h"

namespace orvane {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

std::wstring lowered(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// The folder of the process's executable, ending in '\', lower-cased; empty
// when the process cannot be asked.
std::wstring executableFolder(DWORD processId) {
  const Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
  if (!process) return {};
  wchar_t path[MAX_PATH * 4] = {};
  DWORD size = static_cast<DWORD>(std::size(path));
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return {};
  std::wstring folder(path, size);
  // With no separator, find_last_of gives npos, and npos + 1 is 0, so the whole text is erased and
  // the folder comes back empty.
  folder.erase(folder.find_last_of(L"\\/") + 1);
  return lowered(folder);
}

}  // namespace

long findProcess(const ProcessQuery& query) {
  // A query with neither a name nor a path matches nothing, even when it lists exclusions.
  if (query.name.empty() && query.path.empty()) return -1;
  HANDLE taken = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (taken == INVALID_HANDLE_VALUE) return -1;
  const Handle snapshot(taken);
  const std::wstring name = lowered(text::toWide(query.name));
  std::wstring path = lowered(text::toWide(query.path));
  // The trailing '\' keeps "c:\app" from matching a process under "c:\apple\".
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  std::wstring excluded;
  if (!query.excludedNames.empty())
    excluded = L"," + lowered(text::toWide(query.excludedNames)) + L",";

  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize is set.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (query.excludedId >= 0 && static_cast<long>(entry.th32ProcessID) == query.excludedId)
      continue;
    const std::wstring exe = lowered(entry.szExeFile);
    if (!excluded.empty() && excluded.find(L"," + exe + L",") != std::wstring::npos) continue;
    if (!name.empty() && name != exe) continue;
    if (!path.empty()) {
      const std::wstring folder = executableFolder(entry.th32ProcessID);
      // A process that cannot be opened has an empty folder, which fails both comparisons, so it
      // is skipped.
      if (query.exactPath ? folder != path : folder.compare(0, path.size(), path) != 0) continue;
    }
    return static_cast<long>(entry.th32ProcessID);
  }
  return -1;
}

}  // namespace orvane
