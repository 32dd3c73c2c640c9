#include "sys/instance_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace orvane {
namespace {

using testing::TempDirectory;
using testing::writeFile;

// Runs `body` in a forked child and returns its exit code (-1 when it did not
// exit normally). The test programs are single-threaded here, so forking is safe.
template <typename Body>
int runInChild(Body body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceMutex, SecondProcessIsRefusedUntilTheFirstReleases) {
  TempDirectory dir;
  InstanceMutex first(dir.path());
  ASSERT_TRUE(first.acquire("QZorvane"));

  const auto childAcquires = [&] {
    InstanceMutex second(dir.path());
    return second.acquire("QZorvane") ? 1 : 0;
  };
  EXPECT_EQ(runInChild(childAcquires), 0);

  // Another name is another guard.
  EXPECT_EQ(runInChild([&] {
              InstanceMutex other(dir.path());
              return other.acquire("QZother") ? 1 : 0;
            }),
            1);

  first.release();
  first.release();  // twice is harmless
  EXPECT_FALSE(first.held());
  EXPECT_EQ(runInChild(childAcquires), 1);
}

TEST(InstanceMutex, KilledHolderDoesNotBlockTheNextStart) {
  TempDirectory dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    InstanceMutex mutex(dir.path());
    const char held = mutex.acquire("QZorvane") ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(2);
    for (;;) pause();  // killed by the parent without releasing
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  ASSERT_EQ(held, 'y');

  InstanceMutex next(dir.path());
  EXPECT_FALSE(next.acquire("QZorvane"));

  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(next.acquire("QZorvane"));
  EXPECT_TRUE(next.held());
}

TEST(InstanceMutex, SecondHolderInTheSameProcessIsRefusedAndAcquireReleasesFirst) {
  TempDirectory dir;
  InstanceMutex a(dir.path());
  InstanceMutex b(dir.path());
  ASSERT_TRUE(a.acquire("one"));
  EXPECT_FALSE(b.acquire("one"));
  // Acquiring another name lets go of "one".
  ASSERT_TRUE(a.acquire("two"));
  EXPECT_TRUE(b.acquire("one"));
  EXPECT_FALSE(b.acquire("two"));  // and b no longer holds "one"
  InstanceMutex c(dir.path());
  EXPECT_TRUE(c.acquire("one"));
}

TEST(InstanceMutex, LockFileNameAndUnusableFolder) {
  InstanceMutex inDir("/run/x/");
  EXPECT_EQ(inDir.lockFilePath("QZorvane"), "/run/x/QZorvane.lock");
  EXPECT_EQ(inDir.lockFilePath("a/b"), "/run/x/a_b.lock");

  InstanceMutex missing("/nonexistent-orvane-folder");
  EXPECT_FALSE(missing.acquire("QZorvane"));
  EXPECT_FALSE(missing.held());
}

TEST(InstanceMutex, PlacesAreTheRuntimeFolderThenTmpPerUserThenAHiddenFileAtHome) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedValue = saved ? saved : "";
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const std::string tmpFile = "/tmp/QZorvane-" + std::to_string(getuid()) + ".lock";
  const std::string homeFile = std::string(home) + "/.QZorvane.lock";
  const auto paths = [](const InstanceMutex& mutex) {
    std::vector<std::string> all;
    for (const LockPlace& place : mutex.places()) {
      all.push_back(InstanceMutex(std::vector<LockPlace>{place}).lockFilePath("QZorvane"));
    }
    return all;
  };

  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(InstanceMutex().lockFilePath("QZorvane"), "/run/user/4242/QZorvane.lock");
  EXPECT_EQ(paths(InstanceMutex()),
            (std::vector<std::string>{"/run/user/4242/QZorvane.lock", tmpFile, homeFile}));
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(InstanceMutex().lockFilePath("QZorvane"), tmpFile);
  EXPECT_EQ(paths(InstanceMutex()), (std::vector<std::string>{tmpFile, homeFile}));

  if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

TEST(InstanceMutex, AnUnusablePlaceFallsBackToTheNextAndCopiesStillMeetThere) {
  TempDirectory dir;
  // A path through a regular file is no folder: nothing can be made there.
  writeFile(dir.file("plain"), "");
  const std::vector<LockPlace> places = {
      {dir.file("missing"), "", ""}, {dir.file("plain") + "/sub", "", ""}, {dir.path(), ".", "-7"}};
  InstanceMutex first(places);
  ASSERT_TRUE(first.acquire("QZorvane"));
  EXPECT_EQ(first.heldPath(), dir.file(".QZorvane-7.lock"));
  EXPECT_EQ(first.problem(), "");

  // Another process with the same places finds the same file, and the copy
  // that runs there.
  EXPECT_EQ(runInChild([&] {
              InstanceMutex second(places);
              if (second.acquire("QZorvane")) return 1;
              return second.problem().empty() ? 0 : 2;
            }),
            0);
  first.release();
  EXPECT_EQ(first.heldPath(), "");
}

TEST(InstanceMutex, NoUsablePlaceIsAProblemNamingEveryFileTried) {
  TempDirectory dir;
  writeFile(dir.file("plain"), "");
  InstanceMutex mutex(
      std::vector<LockPlace>{{dir.file("missing"), "", ""}, {dir.file("plain") + "/sub", "", ""}});
  EXPECT_FALSE(mutex.acquire("QZorvane"));
  EXPECT_FALSE(mutex.held());
  EXPECT_EQ(mutex.problem(), dir.file("missing") + "/QZorvane.lock: No such file or directory; " +
                                 dir.file("plain") + "/sub/QZorvane.lock: Not a directory");
  // A later acquire that gets the lock forgets the problem.
  InstanceMutex usable(dir.path());
  EXPECT_TRUE(usable.acquire("QZorvane"));
  EXPECT_EQ(usable.problem(), "");
  EXPECT_EQ(InstanceMutex(std::vector<LockPlace>{}).acquire("x"), false);
}

}  // namespace
}  // namespace orvane
