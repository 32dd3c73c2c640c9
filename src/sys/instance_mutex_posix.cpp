#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sys/instance_mutex.h"

namespace orvane {

namespace {

std::string pathIn(const LockPlace& place, std::string_view name) {
  std::string file(name);
  for (char& c : file) {
    if (c == '/') c = '_';
  }
  std::string path = place.directory;
  if (path.empty() || path.back() != '/') path += '/';
  return path + place.prefix + file + place.suffix + ".lock";
}

// Close-on-exec: programs this process starts must not inherit the guard.
// A lock file that exists in a folder this user may no longer write to is
// still locked: flock needs no write access.
int openLockFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  return fd;
}

}  // namespace

InstanceMutex::InstanceMutex() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') places_.push_back({runtime, "", ""});
  // The temporary folder is shared by every user: the user id in the name
  // keeps one user's instance from blocking another's.
  places_.push_back({"/tmp", "", "-" + std::to_string(getuid())});
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') places_.push_back({home, ".", ""});
}

InstanceMutex::InstanceMutex(std::string lockDirectory)
    : places_{LockPlace{std::move(lockDirectory), "", ""}} {}

InstanceMutex::InstanceMutex(std::vector<LockPlace> places) : places_(std::move(places)) {}

InstanceMutex::~InstanceMutex() { release(); }

std::string InstanceMutex::lockFilePath(std::string_view name) const {
  return places_.empty() ? std::string() : pathIn(places_.front(), name);
}

bool InstanceMutex::acquire(std::string_view name) {
  release();
  problem_.clear();
  std::string tried;
  for (const LockPlace& place : places_) {
    const std::string path = pathIn(place, name);
    const int fd = openLockFile(path);
    if (fd < 0) {
      tried += (tried.empty() ? "" : "; ") + path + ": " + std::strerror(errno);
      continue;
    }
    int rc;
    do {
      rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
      native_ = fd;
      heldPath_ = path;
      return true;
    }
    const int error = errno;
    close(fd);
    // Another holder: the guard did its job.
    if (error == EWOULDBLOCK) return false;
    tried += (tried.empty() ? "" : "; ") + path + ": " + std::strerror(error);
  }
  problem_ = tried.empty() ? std::string("no folder for the lock file") : tried;
  return false;
}

void InstanceMutex::release() {
  if (native_ == kNone) return;
  // The file stays: removing it would let a starter that already opened it
  // lock a file nobody else can find any more.
  close(static_cast<int>(native_));
  native_ = kNone;
  heldPath_.clear();
}

}  // namespace orvane
