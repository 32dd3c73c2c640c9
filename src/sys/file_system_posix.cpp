/*
 * POSIX side of the file-system interface, which hands the UTF-8 paths to the system unchanged.
 * Reads and writes loop until they are done and retry any call that a signal interrupted.
 * replaceFile writes a temporary sibling, flushes it to disk and renames it over the target; if
 * that fails, it truncates the target and rewrites it in place.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "sys/file_system.h"

namespace orvane::files {
namespace {

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin without making progress.
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

ReadResult readWholeFile(const std::string& path, std::string& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  out.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return ReadResult::Ok;
}

bool replaceFile(const std::string& path, std::string_view contents) {
  std::string target = path;
  struct stat st {};
  // lstat also succeeds for a dangling symbolic link. In that case realpath fails and the stat
  // below returns false.
  if (lstat(path.c_str(), &st) == 0) {
    if (char* real = realpath(path.c_str(), nullptr)) {  // write through a symbolic link
      target = real;
      free(real);
    }
    if (stat(target.c_str(), &st) != 0) return false;
    // The temporary file sits beside the target, so rename stays within one file system and swaps
    // the names in one step. mkostemp replaces the X's with a unique suffix.
    std::string temp = target + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
      // The permission bits are copied from the old file. fsync puts the new contents on disk
      // before the name points at them.
      const bool ok =
          fchmod(fd, st.st_mode & 07777) == 0 && writeAll(fd, contents) && fsync(fd) == 0;
      close(fd);
      if (ok && rename(temp.c_str(), target.c_str()) == 0) return true;
      unlink(temp.c_str());
    }
  }
  // This is reached when the path did not exist, or when the sibling could not be made, written or
  // renamed. The 0666 mode is narrowed by the umask.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = writeAll(fd, contents);
  return close(fd) == 0 && ok;
}

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return true;
  // A plain file of that name also gives EEXIST, but it does not count as success.
  return errno == EEXIST && isDirectory(path);  // another thread may have made it
}

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::vector<std::string> fileNamesIn(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  return names;
}

// The "e" in the mode is the glibc flag for opening with O_CLOEXEC.
std::FILE* openForAppend(const std::string& path) { return std::fopen(path.c_str(), "abe"); }

}  // namespace orvane::files
