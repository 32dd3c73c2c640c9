#pragma once
// Keeps a second copy of the program from running: a machine-wide guard named
// after the instance, held from start to teardown.
//
// On Linux the guard is an exclusive flock on a lock file named after the
// instance, in $XDG_RUNTIME_DIR (else the system's temporary folder, with the
// user id in the name). The kernel drops the lock when the holder ends in any
// way, so a killed instance never blocks the next start. When no lock file
// can be made there (a missing or read-only folder), the guard falls back to
// a hidden file in the user's home folder; copies of one user find the same
// places in the same order, so they still meet on one file.
//
// On Windows it is a named mutex in the session's namespace, owned from
// acquire to release; a mutex whose holder ended without releasing it
// (abandoned) counts as acquired. Ownership belongs to the thread that
// acquired: the same thread acquiring again through another object succeeds.
// The first place's folder and prefix, made a valid name, go before the
// mutex name (none by default), so tests with folders of their own do not
// meet.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A folder for lock files and how a name becomes a file in it:
// prefix + name + suffix + ".lock".
struct LockPlace {
  std::string directory;
  std::string prefix;
  std::string suffix;
};

class InstanceMutex {
 public:
  InstanceMutex();
  // Lock files go into `lockDirectory` only.
  explicit InstanceMutex(std::string lockDirectory);
  // Lock files go into the first of `places` where one can be opened.
  explicit InstanceMutex(std::vector<LockPlace> places);
  ~InstanceMutex();
  InstanceMutex(const InstanceMutex&) = delete;
  InstanceMutex& operator=(const InstanceMutex&) = delete;

  // True when this object now holds the guard called `name`; false when
  // another holder has it (another process, or another object here) or when
  // no place takes a lock file (problem() then says why). Releases whatever
  // this object held before.
  bool acquire(std::string_view name);
  // Lets go of the guard; nothing happens when none is held.
  void release();
  bool held() const { return native_ != kNone; }

  // After an acquire that found no usable place: every lock file tried with
  // the system's reason. Empty otherwise.
  const std::string& problem() const { return problem_; }
  // The lock file held (on Windows, the mutex's name); empty while none is.
  const std::string& heldPath() const { return heldPath_; }

  // The lock file in the first place that stands for `name` (on Windows,
  // the mutex's name).
  std::string lockFilePath(std::string_view name) const;
  const std::vector<LockPlace>& places() const { return places_; }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::vector<LockPlace> places_;
  // The lock file's descriptor, or on Windows the mutex's handle.
  std::intptr_t native_ = kNone;
  std::string heldPath_;
  std::string problem_;
};

}  // namespace orvane
