#include <windows.h>

#include "sys/instance_mutex.h"

namespace orvane {
namespace {

HANDLE handleOf(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

}  // namespace

InstanceMutex::InstanceMutex() = default;

InstanceMutex::InstanceMutex(std::string lockDirectory)
    : places_{LockPlace{std::move(lockDirectory), "", ""}} {}

InstanceMutex::InstanceMutex(std::vector<LockPlace> places) : places_(std::move(places)) {}

InstanceMutex::~InstanceMutex() { release(); }

std::string InstanceMutex::lockFilePath(std::string_view name) const {
  std::string prefix;
  if (!places_.empty()) {
    prefix = places_.front().directory + places_.front().prefix;
    // A backslash in a kernel object's name separates namespaces.
    for (char& c : prefix) {
      if (c == '\\' || c == '/' || c == ':') c = '_';
    }
    if (!prefix.empty()) prefix += '_';
  }
  return prefix + std::string(name) + (places_.empty() ? std::string() : places_.front().suffix);
}

bool InstanceMutex::acquire(std::string_view name) {
  release();
  problem_.clear();
  // The names the program gives are ASCII; the ANSI call takes them as they are.
  const std::string mutexName = lockFilePath(name);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, mutexName.c_str());
  if (mutex == nullptr) {
    problem_ = mutexName + ": CreateMutexA failed with error " + std::to_string(GetLastError());
    return false;
  }
  const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  // Initial ownership is granted only to the creator of the mutex: for one
  // that existed the wait says whether another holder has it (a holder that
  // ended without releasing it left it abandoned, which is ours now).
  const DWORD wait = WaitForSingleObject(mutex, 0);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return false;
  }
  // The creator now owns it twice over; one ownership is all release gives
  // back, so a process opening the mutex meanwhile cannot keep it owned.
  if (created) ReleaseMutex(mutex);
  native_ = reinterpret_cast<std::intptr_t>(mutex);
  heldPath_ = mutexName;
  return true;
}

void InstanceMutex::release() {
  if (native_ == kNone) return;
  ReleaseMutex(handleOf(native_));
  CloseHandle(handleOf(native_));
  native_ = kNone;
  heldPath_.clear();
}

}  // namespace orvane
