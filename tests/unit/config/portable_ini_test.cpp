#include "config/portable_ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "support/temp_directory.h"

namespace orvane {
namespace {

using testing::readFile;
using testing::TempDirectory;
using testing::writeFile;

// A hand-edited file: comments, blank lines, blanks and tabs around names and
// values, quotes, a duplicate key and a duplicate section, a line without '=',
// Windows line ends and no line end after the last line.
const std::string kFixture =
    "; orvane settings\r\n"
    "\r\n"
    "  [ Server ]  \r\n"
    "IP =  \"192.168.1.20\"  \r\n"
    "webport=8099\r\n"
    "; webport=1234\r\n"
    "ip = 10.0.0.9\r\n"
    "\r\n"
    "[local]\r\n"
    "\tINDEX\t=\t2\r\n"
    "debug= 'yes' \r\n"
    "empty =\r\n"
    "novalue\r\n"
    "quoted=\"only one\r\n"
    "mixed='a\"\r\n"
    "name=排行榜\r\n"
    "[server]\r\n"
    "extra = second section\r\n"
    "[last]\r\n"
    "tail=1";

class PortableIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    path_ = dir_.file("config.ini");
    writeFile(path_, kFixture);
  }

  // kFixture with one piece of text replaced.
  static std::string fixtureWith(const std::string& from, const std::string& to) {
    std::string text = kFixture;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  TempDirectory dir_;
  std::string path_;
};

TEST_F(PortableIniTest, ReadsWithProfileRules) {
  const struct {
    const char* section;
    const char* key;
    const char* defaultValue;
    std::size_t bufferSize;
    std::string expected;
  } cases[] = {
      {"server", "ip", "d", kIniReadBufferSize, "192.168.1.20"},  // quotes gone, first key wins
      {"SERVER", "Ip", "d", kIniReadBufferSize, "192.168.1.20"},  // names ignore case
      {" server ", " ip ", "d", kIniReadBufferSize, "192.168.1.20"},
      {"server", "webport", "d", kIniReadBufferSize, "8099"},
      {"server", "extra", "d", kIniReadBufferSize, "d"},  // only the first [server] counts
      // No comments, as for the profile functions: ";..." is a key no other
      // name matches.
      {"server", "; webport", "d", kIniReadBufferSize, "1234"},
      {"local", "index", "d", kIniReadBufferSize, "2"},    // tabs trimmed
      {"local", "debug", "d", kIniReadBufferSize, "yes"},  // single quotes
      {"local", "empty", "d", kIniReadBufferSize, ""},     // present but empty
      {"local", "novalue", "d", kIniReadBufferSize, "d"},  // a line without '='
      {"local", "quoted", "d", kIniReadBufferSize, "\"only one"},
      {"local", "mixed", "d", kIniReadBufferSize, "'a\""},
      {"local", "name", "d", kIniReadBufferSize, "排行榜"},
      {"last", "tail", "d", kIniReadBufferSize, "1"},  // no line end after it
      {"absent", "ip", "fallback", kIniReadBufferSize, "fallback"},
      // A default loses its trailing spaces, not tabs.
      {"local", "absent", "spaced  ", kIniReadBufferSize, "spaced"},
      {"local", "absent", "spaced  \t", kIniReadBufferSize, "spaced  \t"},
      {"local", "absent", "", kIniReadBufferSize, ""},
      // A quoted default comes back as a quoted value from the file would.
      {"local", "absent", "\"quoted\"", kIniReadBufferSize, "quoted"},
      {"local", "absent", "'single'", kIniReadBufferSize, "single"},
      {"local", "absent", "\"spaced\"  ", kIniReadBufferSize, "spaced"},
      {"local", "absent", "\"\"", kIniReadBufferSize, ""},
      {"local", "absent", "\"", kIniReadBufferSize, "\""},
      {"local", "absent", "\"mixed'", kIniReadBufferSize, "\"mixed'"},
      {"local", "absent", "\"a\" b", kIniReadBufferSize, "\"a\" b"},
      {"absent", "ip", "'127.0.0.1'", kIniReadBufferSize, "127.0.0.1"},
      {"local", "absent", "\"default\"", 4, "def"},
      // Reading into a bounded buffer keeps bufferSize - 1 bytes.
      {"server", "ip", "d", 4, "192"},
      {"server", "ip", "d", 1, ""},
      {"server", "ip", "d", 0, ""},
      {"local", "absent", "default", 3, "de"},
      {"local", "name", "d", 5, "排"},  // never half a character
      {"local", "name", "d", 7, "排行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " buffer " + std::to_string(c.bufferSize));
    EXPECT_EQ(portable_ini::readString(path_, c.section, c.key, c.defaultValue, c.bufferSize),
              c.expected);
  }
}

TEST_F(PortableIniTest, ReadOfAMissingFileGivesTheDefault) {
  EXPECT_EQ(portable_ini::readString(dir_.file("none.ini"), "server", "ip", "127.0.0.1"),
            "127.0.0.1");
}

TEST_F(PortableIniTest, WritesChangeOnlyTheLineConcerned) {
  const struct {
    const char* name;
    const char* section;
    const char* key;
    std::optional<std::string_view> value;
    bool ok;
    std::string expected;
  } cases[] = {
      {"replace keeps spacing before the value", "server", "ip", "10.1.1.1", true,
       fixtureWith("IP =  \"192.168.1.20\"  \r\n", "IP =  10.1.1.1\r\n")},
      {"replace matches names ignoring case", "LOCAL", "Debug", "1", true,
       fixtureWith("debug= 'yes' \r\n", "debug= 1\r\n")},
      {"replace an empty value", "local", "empty", "x", true,
       fixtureWith("empty =\r\n", "empty =x\r\n")},
      {"new key goes after the section's last key", "local", "newkey", "v", true,
       fixtureWith("name=排行榜\r\n", "name=排行榜\r\nnewkey=v\r\n")},
      {"new key in the first of two same sections", "server", "port", "7", true,
       fixtureWith("ip = 10.0.0.9\r\n", "ip = 10.0.0.9\r\nport=7\r\n")},
      {"new key after a last line without line end", "last", "more", "x", true,
       kFixture + "\r\nmore=x\r\n"},
      {"new section at the end", "新", "k", "值", true, kFixture + "\r\n[新]\r\nk=值\r\n"},
      {"remove a key", "server", "webport", std::nullopt, true,
       fixtureWith("webport=8099\r\n", "")},
      {"remove an absent key", "local", "absent", std::nullopt, true, kFixture},
      {"remove from an absent section", "absent", "ip", std::nullopt, true, kFixture},
      {"line break in the value is refused", "local", "index", "1\r\n[server]\r\nip=6.6.6.6", false,
       kFixture},
      {"'=' in the key is refused", "local", "a=b", "1", false, kFixture},
      {"empty key is refused", "local", "  ", "1", false, kFixture},
      {"line break in the section is refused", "lo\ncal", "k", "1", false, kFixture},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path_, kFixture);
    EXPECT_EQ(portable_ini::writeString(path_, c.section, c.key, c.value), c.ok);
    EXPECT_EQ(readFile(path_), c.expected);
    if (c.ok && c.value) {
      EXPECT_EQ(portable_ini::readString(path_, c.section, c.key, "d"), *c.value);
    }
  }
}

TEST_F(PortableIniTest, WritingTheSameValueAgainChangesNoByte) {
  // A page that writes its setting every few seconds must not make the file
  // grow, whatever the value looks like.
  for (const char* value : {"  spaced", "\tx", "plain", "\"q\"", "", " ", "tail  "}) {
    SCOPED_TRACE(std::string("[") + value + "]");
    for (const char* key : {"ip", "debug", "empty", "newkey"}) {
      writeFile(path_, kFixture);
      const char* section = std::string(key) == "ip" ? "server" : "local";
      ASSERT_TRUE(portable_ini::writeString(path_, section, key, value));
      const std::string once = readFile(path_);
      ASSERT_TRUE(portable_ini::writeString(path_, section, key, value));
      EXPECT_EQ(readFile(path_), once) << key;
      // What is read is the value as a reader takes it: blanks and a pair of
      // quotes around it gone.
      std::string expected(value);
      expected.erase(0, expected.find_first_not_of(" \t"));
      expected.erase(expected.find_last_not_of(" \t") + 1);
      if (expected == "\"q\"") expected = "q";
      EXPECT_EQ(portable_ini::readString(path_, section, key, "d"), expected) << key;
    }
  }
}

TEST_F(PortableIniTest, WriteCreatesAMissingFileAndRemoveDoesNot) {
  const std::string fresh = dir_.file("fresh.ini");
  EXPECT_TRUE(portable_ini::writeString(fresh, "server", "ip", std::nullopt));
  EXPECT_FALSE(std::filesystem::exists(fresh));

  EXPECT_TRUE(portable_ini::writeString(fresh, "server", "ip", "127.0.0.1"));
  EXPECT_EQ(readFile(fresh), "[server]\nip=127.0.0.1\n");
  EXPECT_TRUE(portable_ini::writeString(fresh, "local", "index", "2"));
  EXPECT_TRUE(portable_ini::writeString(fresh, "server", "webport", "80"));
  EXPECT_EQ(readFile(fresh), "[server]\nip=127.0.0.1\nwebport=80\n[local]\nindex=2\n");
}

TEST_F(PortableIniTest, WriteIntoAMissingFolderFails) {
  EXPECT_FALSE(portable_ini::writeString(dir_.file("no/such/config.ini"), "server", "ip", "1"));
}

TEST_F(PortableIniTest, FileFromWindowsInCodePage936IsReadAndStaysInIt) {
  // [选择] name=排行 ip=1, then a section whose name ends in a byte that is ']'
  // when taken alone (0xB5 0x5D is one character).
  const std::string gbk =
      "[\xD1\xA1\xD4\xF1]\r\n"
      "name=\xC5\xC5\xD0\xD0\r\n"
      "ip=1\r\n"
      "[\xB5\x5D]\r\n"
      "k=v\r\n";
  writeFile(path_, gbk);
  EXPECT_EQ(portable_ini::readString(path_, "选择", "name", "d"), "排行");
  EXPECT_EQ(portable_ini::readString(path_, "礭", "k", "d"), "v");

  ASSERT_TRUE(portable_ini::writeString(path_, "选择", "ip", "榜"));
  ASSERT_TRUE(portable_ini::writeString(path_, "选择", "new", "行"));
  EXPECT_EQ(readFile(path_),
            "[\xD1\xA1\xD4\xF1]\r\n"
            "name=\xC5\xC5\xD0\xD0\r\n"
            "ip=\xB0\xF1\r\n"
            "new=\xD0\xD0\r\n"
            "[\xB5\x5D]\r\n"
            "k=v\r\n");
  EXPECT_EQ(portable_ini::readString(path_, "选择", "ip", "d"), "榜");
}

TEST_F(PortableIniTest, NamesACodePage936FileCannotHoldAreFoundAgainAsItStoresThem) {
  // The page writes under names with characters code page 936 lacks; the
  // file stores '?' for them. Written again, the key is found where it went
  // instead of being added anew each time, and it reads back.
  const std::string gbk = "[\xD1\xA1\xD4\xF1]\r\nname=\xC5\xC5\xD0\xD0\r\n";
  writeFile(path_, gbk);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(portable_ini::writeString(path_, "面板😀", "键😀", "1"));
    ASSERT_TRUE(portable_ini::writeString(path_, "选择", "图😀", "2"));
  }
  EXPECT_EQ(readFile(path_),
            "[\xD1\xA1\xD4\xF1]\r\nname=\xC5\xC5\xD0\xD0\r\n"
            "\xCD\xBC?=2\r\n"
            "[\xC3\xE6\xB0\xE5?]\r\n\xBC\xFC?=1\r\n");
  EXPECT_EQ(portable_ini::readString(path_, "面板😀", "键😀", "d"), "1");
  EXPECT_EQ(portable_ini::readString(path_, "选择", "图😀", "d"), "2");
  // As the profile functions would, other names that store the same are
  // the same name there.
  EXPECT_EQ(portable_ini::readString(path_, "面板🙂", "键🙂", "d"), "1");
  // A UTF-8 file holds every name as it is.
  writeFile(path_, "[选择]\nname=排行\n");
  ASSERT_TRUE(portable_ini::writeString(path_, "面板😀", "键😀", "1"));
  EXPECT_EQ(portable_ini::readString(path_, "面板🙂", "键🙂", "d"), "d");
}

TEST_F(PortableIniTest, ACodePage936FileThatAWriteWouldLeaveValidUtf8KeepsWhatItsLinesMean) {
  // 啊 and 茅 in code page 936; the second is also valid UTF-8 (é) taken
  // alone. Replacing the first leaves only it.
  writeFile(path_, "[s]\r\nk=\xB0\xA1\r\nj=\xC3\xA9\r\n");
  ASSERT_EQ(portable_ini::readString(path_, "s", "j", "d"), "茅");
  ASSERT_TRUE(portable_ini::writeString(path_, "s", "k", "x"));
  EXPECT_EQ(portable_ini::readString(path_, "s", "j", "d"), "茅");
  EXPECT_EQ(portable_ini::readString(path_, "s", "k", "d"), "x");
  // The file went over to UTF-8, and stays there.
  EXPECT_EQ(readFile(path_), "[s]\r\nk=x\r\nj=茅\r\n");
  ASSERT_TRUE(portable_ini::writeString(path_, "s", "k", "x"));
  EXPECT_EQ(readFile(path_), "[s]\r\nk=x\r\nj=茅\r\n");
  // A file left all ASCII reads the same either way and is left as it is.
  writeFile(path_, "[s]\r\nk=\xB0\xA1\r\n");
  ASSERT_TRUE(portable_ini::writeString(path_, "s", "k", "y"));
  EXPECT_EQ(readFile(path_), "[s]\r\nk=y\r\n");
}

TEST_F(PortableIniTest, RemovingAKeyRemovesEveryLineOfItInItsSection) {
  writeFile(path_, "[s]\nk=1\nj=0\nK = 2\n[t]\nk=3\n[s]\nk=4\n");
  ASSERT_TRUE(portable_ini::writeString(path_, "s", "k", std::nullopt));
  EXPECT_EQ(portable_ini::readString(path_, "s", "k", "absent"), "absent");
  // Other keys, and the key in other sections (a second [s] is never read),
  // stay.
  EXPECT_EQ(readFile(path_), "[s]\nj=0\n[t]\nk=3\n[s]\nk=4\n");
}

TEST_F(PortableIniTest, ByteOrderMarkIsNotPartOfTheFirstSection) {
  writeFile(path_, "\xEF\xBB\xBF[server]\nip=1\n");
  EXPECT_EQ(portable_ini::readString(path_, "server", "ip", "d"), "1");
  ASSERT_TRUE(portable_ini::writeString(path_, "server", "ip", "2"));
  EXPECT_EQ(readFile(path_), "\xEF\xBB\xBF[server]\nip=2\n");
}

TEST_F(PortableIniTest, FilesOfOtherEditorsReadAsTheProfileFunctionsReadThem) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
  } cases[] = {
      {"lines ending in a lone CR", "[s]\rk=1\rj=2", "s", "j", "2"},
      {"LF then CR is two line ends", "[s]\n\rk=1\n", "s", "k", "1"},
      {"the DOS end-of-file mark is a blank", "[s]\r\n\x1ak\x1a=\x1av\x1a\r\n\x1a", "s", "k", "v"},
      {"keys before the first header are the section \"\"", "k=top\r\n[s]\r\nk=1\r\n", "", "k",
       "top"},
      {"a \"[]\" header is a second section \"\"", "[s]\r\n[]\r\nk=1\r\n", "", "k", "d"},
      {"UTF-16 little-endian", "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x92\x63\r\0\n\0"s, "s", "k", "排"},
      {"UTF-16 big-endian", "\xFE\xFF\0[\0s\0]\0\n\0k\0=\x63\x92"s, "s", "k", "排"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path_, c.file);
    EXPECT_EQ(portable_ini::readString(path_, c.section, c.key, "d"), c.expected);
  }
}

TEST_F(PortableIniTest, WritesKeepTheFilesLineEndsAndEncoding) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::optional<std::string_view> value;
    std::string expected;
  } cases[] = {
      {"lone CR line ends", "[s]\rk=1\r", "s", "j", "2", "[s]\rk=1\rj=2\r"},
      {"a new key before the first header", "k=top\r\n[s]\r\nk=1\r\n", "", "j", "2",
       "k=top\r\nj=2\r\n[s]\r\nk=1\r\n"},
      {"the first key of the section \"\" starts the file", "[s]\r\nk=1\r\n", "", "k", "2",
       "k=2\r\n[s]\r\nk=1\r\n"},
      {"after the byte order mark", "\xEF\xBB\xBF[s]\nk=1\n", "", "k", "2",
       "\xEF\xBB\xBFk=2\n[s]\nk=1\n"},
      {"removed before the first header", "k=top\n[s]\nk=1\n", "", "k", std::nullopt, "[s]\nk=1\n"},
      {"UTF-16 little-endian stays so", "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0"s, "s", "j",
       "排", "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0j\0=\0\x92\x63\r\0\n\0"s},
      {"UTF-16 big-endian stays so", "\xFE\xFF\0[\0s\0]\0\n\0k\0=\0\x31"s, "s", "k", "排",
       "\xFE\xFF\0[\0s\0]\0\n\0k\0=\x63\x92"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path_, c.file);
    ASSERT_TRUE(portable_ini::writeString(path_, c.section, c.key, c.value));
    EXPECT_EQ(readFile(path_), c.expected);
    EXPECT_EQ(portable_ini::readString(path_, c.section, c.key, "d"), c.value.value_or("d"));
  }
}

#if !defined(_WIN32)  // symbolic links as POSIX systems have them
TEST_F(PortableIniTest, WriteGoesThroughASymbolicLink) {
  const std::string real = dir_.file("real.ini");
  writeFile(real, "[server]\nip=1\n");
  const std::string link = dir_.file("link.ini");
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(portable_ini::writeString(link, "server", "ip", "2"));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(real), "[server]\nip=2\n");
}
#endif

TEST_F(PortableIniTest, ConcurrentWritesFromThreadsAreAllKept) {
  constexpr int kThreads = 4;
  constexpr int kKeys = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int k = 0; k < kKeys; ++k) {
        portable_ini::writeString(path_, "s" + std::to_string(t), "k" + std::to_string(k),
                                  std::to_string(k));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; ++k) {
      EXPECT_EQ(
          portable_ini::readString(path_, "s" + std::to_string(t), "k" + std::to_string(k), "lost"),
          std::to_string(k));
    }
  }
  EXPECT_EQ(portable_ini::readString(path_, "server", "ip", "d"), "192.168.1.20");
}

}  // namespace
}  // namespace orvane
