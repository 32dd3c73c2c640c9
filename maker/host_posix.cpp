/*
 * Host functions for POSIX: gethostname supplies the name, each append opens, writes and closes
 * the file, and text passes through unchanged.
 */
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "host.h"

namespace maker {

bool hostName(std::string& name) {
  char buffer[HOST_NAME_MAX + 1] = {};
  // One byte short of the buffer, so the zeroed last byte still ends a truncated name.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return false;
  name = buffer;
  return true;
}

bool appendToFile(const std::string& path, const std::string& line) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(fd);
  return done == line.size();
}

std::string textAsUtf8(const char* text) { return text; }

}  // namespace maker
