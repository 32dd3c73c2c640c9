/*
 * Checks the path helpers against one table of '/'-written paths, each turned into the platform's
 * separator before the call. On Windows only, it also checks that either separator is accepted and
 * that drive roots survive. It ends with AppConfig: the run directory, executable name and
 * config.ini path taken from a given executable path, and from the path of this running test
 * binary.
 */
#include "config/paths.h"

#include <gtest/gtest.h>

#include "config/app_config.h"

namespace orvane {
namespace {

// The table's paths are written with '/'; on Windows they are taken, and
// expected, with the platform's separator.
std::string native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = kPathSeparator;
  }
  return path;
}

// Rules the table pins down: a bare name has the directory "./", and the root "/" stays "/" when
// stripped or given a separator. The extension comes from the last '.' of the last component only,
// so "a/b.tar.gz" gives ".gz", "/dir.d/file" gives "" and "/a/trailing." gives ".".
TEST(Paths, TableOfOperations) {
  const struct {
    std::string in;
    std::string directory;
    std::string stripped;
    std::string withSeparator;
    std::string extension;
  } cases[] = {
      {"", "", "", "", ""},
      {"/opt/orvane/orvane", "/opt/orvane/", "/opt/orvane/orvane", "/opt/orvane/orvane/", ""},
      {"/opt/orvane/log/", "/opt/orvane/", "/opt/orvane/log", "/opt/orvane/log/", ""},
      {"/opt/orvane/log/20240105.txt", "/opt/orvane/log/", "/opt/orvane/log/20240105.txt",
       "/opt/orvane/log/20240105.txt/", ".txt"},
      {"/x", "/", "/x", "/x/", ""},
      {"/", "/", "/", "/", ""},
      {"config.ini", "./", "config.ini", "config.ini/", ".ini"},
      {"a/b.tar.gz", "a/", "a/b.tar.gz", "a/b.tar.gz/", ".gz"},
      {"/dir.d/file", "/dir.d/", "/dir.d/file", "/dir.d/file/", ""},
      {"/a/.hidden", "/a/", "/a/.hidden", "/a/.hidden/", ".hidden"},
      {"/a/name. txt", "/a/", "/a/name. txt", "/a/name. txt/", ""},
      {"/a/trailing.", "/a/", "/a/trailing.", "/a/trailing./", "."},
      {"/a/日志.txt", "/a/", "/a/日志.txt", "/a/日志.txt/", ".txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const std::string in = native(c.in);
    EXPECT_EQ(directoryOf(in), native(c.directory));
    EXPECT_EQ(stripTrailingSeparator(in), native(c.stripped));
    EXPECT_EQ(withTrailingSeparator(in), native(c.withSeparator));
    // The extension is compared as written, without native(), since no expected extension in the
    // table holds a '/'.
    EXPECT_EQ(extensionOf(in), c.extension);
  }
}

#if defined(_WIN32)
// A drive root such as "C:\\" or "C:/" keeps its separator when stripped, as "/" does above, and
// is the directory of a folder directly under it.
TEST(Paths, WindowsTakesEitherSeparatorAndKeepsDriveRoots) {
  const struct {
    std::string in;
    std::string directory;
    std::string stripped;
    std::string withSeparator;
  } cases[] = {
      {"C:\\orvane\\QZorvane.exe", "C:\\orvane\\", "C:\\orvane\\QZorvane.exe",
       "C:\\orvane\\QZorvane.exe\\"},
      {"C:\\orvane/log/", "C:\\orvane/", "C:\\orvane/log", "C:\\orvane/log/"},
      {"C:\\orvane\\", "C:\\", "C:\\orvane", "C:\\orvane\\"},
      {"C:\\", "C:\\", "C:\\", "C:\\"},
      {"C:/", "C:/", "C:/", "C:/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(directoryOf(c.in), c.directory);
    EXPECT_EQ(stripTrailingSeparator(c.in), c.stripped);
    EXPECT_EQ(withTrailingSeparator(c.in), c.withSeparator);
  }
}
#endif

TEST(AppConfig, DerivesPathsFromTheExecutable) {
  const AppConfig config = appConfigFor(native("/opt/排行榜/QZorvane"));
  EXPECT_EQ(config.appName, "orvane");
  EXPECT_EQ(config.runDirectory, native("/opt/排行榜/"));
  EXPECT_EQ(config.executableName, "QZorvane");
  EXPECT_EQ(config.configPath, native("/opt/排行榜/config.ini"));
}

TEST(AppConfig, RunningExecutableIsThisTestProgram) {
  const AppConfig config = appConfigForRunningExecutable();
  const std::string expectedName =
      kPathSeparator == '\\' ? "config_unit_tests.exe" : "config_unit_tests";
  EXPECT_EQ(config.executableName, expectedName);
  // At least two characters, so that substr(1, 2) and the index size() - 2 below stay in range.
  ASSERT_GE(config.runDirectory.size(), 2u);
  // Absolute: from the root on Linux, from a drive ("Z:\\") on Windows.
  if constexpr (kPathSeparator == '\\') {
    EXPECT_EQ(config.runDirectory.substr(1, 2), ":\\");
  } else {
    EXPECT_EQ(config.runDirectory.front(), '/');
  }
  EXPECT_EQ(config.runDirectory.back(), kPathSeparator);
  // The character before the trailing separator must not be a separator, so the run directory ends
  // in exactly one.
  EXPECT_FALSE(isPathSeparator(config.runDirectory[config.runDirectory.size() - 2]));
  EXPECT_EQ(config.configPath, config.runDirectory + "config.ini");
}

}  // namespace
}  // namespace orvane
