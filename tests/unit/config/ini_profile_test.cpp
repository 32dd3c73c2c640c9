// One table of config.ini cases, answered by the portable reader and writer
// and, in the Windows build, by the system's profile functions (which the
// Windows client uses): both must give the table's answers. Files that either
// one wrote must also read the same through the other, since the Linux client
// reads files written on Windows. The few answers that differ on purpose are
// rows of their own, with both answers.
//
// The Windows build's tests run with code page 936 as the system's code page
// (build/windows/wine-run), as on the deployed PCs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/ini_file.h"
#include "config/portable_ini.h"
#include "support/temp_directory.h"
#include "sys/utf.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace orvane {
namespace {

using namespace std::string_literals;

struct Step {
  enum class Kind { Read, Write, FileExists } kind = Kind::Read;
  std::string section;
  std::string key;
  // Read: the default. Write: the value; none removes the key.
  std::optional<std::string> text;
  // Read: the answer. Write: "true" or "false". FileExists: the same.
  std::string expected;
  // Read: the profile functions' answer where it differs on purpose.
  std::optional<std::string> profileExpected;
  std::size_t bufferSize = kIniReadBufferSize;
};

Step makeStep(Step::Kind kind, std::string section, std::string key,
              std::optional<std::string> text, std::string expected) {
  Step step;
  step.kind = kind;
  step.section = std::move(section);
  step.key = std::move(key);
  step.text = std::move(text);
  step.expected = std::move(expected);
  return step;
}
Step read(std::string section, std::string key, std::string defaultValue, std::string expected) {
  return makeStep(Step::Kind::Read, std::move(section), std::move(key), std::move(defaultValue),
                  std::move(expected));
}
Step readInto(std::size_t bufferSize, std::string section, std::string key,
              std::string defaultValue, std::string expected) {
  Step step =
      read(std::move(section), std::move(key), std::move(defaultValue), std::move(expected));
  step.bufferSize = bufferSize;
  return step;
}
// A kept difference: the portable answer, then the profile functions'.
Step readDiffering(std::string section, std::string key, std::string portable,
                   std::string profile) {
  Step step = read(std::move(section), std::move(key), "d", std::move(portable));
  step.profileExpected = std::move(profile);
  return step;
}
Step write(std::string section, std::string key, std::string value, bool ok = true) {
  return makeStep(Step::Kind::Write, std::move(section), std::move(key), std::move(value),
                  ok ? "true" : "false");
}
Step remove(std::string section, std::string key) {
  return makeStep(Step::Kind::Write, std::move(section), std::move(key), std::nullopt, "true");
}
Step fileExists(bool exists) {
  return makeStep(Step::Kind::FileExists, {}, {}, std::nullopt, exists ? "true" : "false");
}

struct IniCase {
  const char* name;
  std::optional<std::string> file;  // none: no file at the start
  std::vector<Step> steps;
  // Whether the file each one leaves reads the same through the other.
  bool filesInterchangeable = true;
};

struct Implementation {
  const char* name;
  bool profileFunctions;
  std::string (*read)(const std::string&, std::string_view, std::string_view, std::string_view,
                      std::size_t);
  bool (*write)(const std::string&, std::string_view, std::string_view,
                std::optional<std::string_view>);
};

std::vector<Implementation> implementations() {
  std::vector<Implementation> all{
      {"portable", false, portable_ini::readString, portable_ini::writeString}};
#if defined(_WIN32)
  // The Windows build's config.ini access is the profile functions.
  all.push_back({"profile functions", true, readIniString, writeIniString});
#endif
  return all;
}

std::string answer(const Implementation& how, const std::string& path, const Step& step) {
  switch (step.kind) {
    case Step::Kind::Read:
      return how.read(path, step.section, step.key, *step.text, step.bufferSize);
    case Step::Kind::Write:
      return how.write(path, step.section, step.key,
                       step.text ? std::optional<std::string_view>(*step.text) : std::nullopt)
                 ? "true"
                 : "false";
    case Step::Kind::FileExists:
      return std::filesystem::exists(testing::pathOf(path)) ? "true" : "false";
  }
  return {};
}

bool isUtf8BeyondAsciiWithoutBom(const std::string& bytes) {
  const bool beyondAscii = std::any_of(
      bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  return beyondAscii && !bytes.starts_with("\xEF\xBB\xBF") && text::isValidUtf8(bytes);
}

void runCases(const std::vector<IniCase>& cases) {
  testing::TempDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  int fileNumber = 0;
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<const Implementation*, std::string>> written;
    const std::vector<Implementation> all = implementations();
    for (const Implementation& how : all) {
      // A file of its own for every case and implementation: nothing one
      // wrote, or the profile functions keep in memory, reaches another.
      const std::string path = dir.file("case" + std::to_string(++fileNumber) + ".ini");
      if (c.file) testing::writeFile(path, *c.file);
      for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE(std::string(how.name) + ", step " + std::to_string(i + 1) + " [" +
                     step.section + "] " + step.key);
        const std::string expected =
            how.profileFunctions ? step.profileExpected.value_or(step.expected) : step.expected;
        EXPECT_EQ(answer(how, path, step), expected);
      }
      written.emplace_back(&how, path);
    }
    if (written.size() < 2 || !c.filesInterchangeable) continue;
    // What each one left, read through both, answers alike; except that the
    // profile functions read a UTF-8 file without a byte order mark as the
    // ANSI code page (a kept difference, see below), so a file the portable
    // writer left so, with text beyond ASCII, is read through it alone.
    std::set<std::pair<std::string, std::string>> names;
    for (const Step& step : c.steps) {
      if (step.kind != Step::Kind::FileExists) names.emplace(step.section, step.key);
    }
    for (const auto& [section, key] : names) {
      SCOPED_TRACE("files read through the other: [" + section + "] " + key);
      std::vector<std::string> answers;
      for (const auto& [writer, path] : written) {
        for (const Implementation& reader : all) {
          if (reader.profileFunctions && isUtf8BeyondAsciiWithoutBom(testing::readFile(path))) {
            continue;
          }
          answers.push_back(reader.read(path, section, key, "<absent>", kIniReadBufferSize));
        }
      }
      for (const std::string& a : answers) EXPECT_EQ(a, answers.front());
    }
  }
}

#if defined(_WIN32)
TEST(IniProfileRules, RunWithCodePage936AsTheSystemsCodePage) {
  // wine-run sets it up; without it the code page 936 rows mean nothing.
  EXPECT_EQ(GetACP(), 936u);
}
#endif

TEST(IniProfileRules, Reads) {
  runCases({
      {"names ignore case and their blanks",
       "[s]\r\nk=v\r\n",
       {read("s", "k", "d", "v"), read("S", "K", "d", "v"), read(" s ", "\tk ", "d", "v"),
        read("s", "j", "d", "d"), read("t", "k", "d", "d")}},
      {"blanks and tabs around names and values",
       "  [ my section ]  \r\n\t my key \t=\t v  w \t\r\n",
       {read("my section", "my key", "d", "v  w")}},
      {"empty values and a line without '='",
       "[s]\r\nk=\r\nj= \t\r\nnovalue\r\nblank \r\n",
       {read("s", "k", "d", ""), read("s", "j", "d", ""), read("s", "novalue", "d", "d"),
        read("s", "blank", "d", "d")}},
      {"'=' in a value and an empty key",
       "[s]\r\nk==v=w\r\n=empty key\r\n",
       {read("s", "k", "d", "=v=w"), read("s", "", "d", "empty key")}},
      {"line ends: LF, a lone CR, LF CR, none at the end",
       "[s]\nlf=1\ncr=2\rlfcr=3\n\rlast=4",
       {read("s", "lf", "d", "1"), read("s", "cr", "d", "2"), read("s", "lfcr", "d", "3"),
        read("s", "last", "d", "4")}},
      {"the DOS end-of-file mark, vertical tab and form feed are blanks",
       "\x1a[s]\x1a\r\n\x1ak\x1a=\x1av\x1a\r\nj=\va\f\r\n\x1a",
       {read("s", "k", "d", "v"), read("s", "j", "d", "a")}},
      {"a NUL byte does not end the file",
       "[s]\r\nk=v\r\n\0junk\r\nj=2\r\n"s,
       {read("s", "k", "d", "v"), read("s", "j", "d", "2")}},
      {"quotes around values in the file",
       "[s]\r\na=\"quoted\"\r\nb='single'\r\nc=\" inside \"\r\nd=\"\"\r\ne=\"a\" b\r\nf=\"\r\n"
       "g=\"mixed'\r\nh= \"blanks outside\" \r\n",
       {read("s", "a", "x", "quoted"), read("s", "b", "x", "single"),
        read("s", "c", "x", " inside "), read("s", "d", "x", ""), read("s", "e", "x", "\"a\" b"),
        read("s", "f", "x", "\""), read("s", "g", "x", "\"mixed'"),
        read("s", "h", "x", "blanks outside")}},
      {"quotes and blanks in defaults",
       "[s]\r\n",
       {read("s", "k", "\"quoted\"", "quoted"), read("s", "k", "'single'", "single"),
        read("s", "k", "  spaced  ", "  spaced"), read("s", "k", "tab\t ", "tab\t"),
        read("s", "k", "\"spaced\"  ", "spaced"), read("s", "k", "\"tab\"\t", "\"tab\"\t"),
        read("s", "k", "  \"lead\"", "  \"lead\""), read("s", "k", "", ""),
        read("s", "k", " ", " "), read("s", "k", "   ", " "), read("s", "k", "\" \"", " "),
        read("s", "k", "\"", "\""), read("s", "k", "\"mixed'", "\"mixed'"),
        read("absent", "k", "'127.0.0.1'", "127.0.0.1")}},
      {"a missing file gives the default",
       std::nullopt,
       {read("server", "ip", "1.2.3.4", "1.2.3.4")}},
      {"semicolons: no comments, and a note after a value is part of it",
       "[s];note\r\n;c=1\r\n  ;d=2\r\nk=v ; note\r\nj=v;note\r\n#h=3\r\n",
       {read("s", "c", "x", "x"), read("s", ";c", "x", "1"), read("s", "d", "x", "x"),
        read("s", ";d", "x", "2"), read("s", "k", "x", "v ; note"), read("s", "j", "x", "v;note"),
        read("s", "#h", "x", "3")}},
      {"the first of two same keys", "[s]\r\nk=1\r\nK=2\r\n", {read("s", "k", "d", "1")}},
      {"the first of two same sections",
       "[s]\r\nk=1\r\n[t]\r\n[S]\r\nk=2\r\nj=3\r\n",
       {read("s", "k", "d", "1"), read("s", "j", "d", "d")}},
      {"keys before the first header are the section \"\"; a later \"[]\" is never read",
       "k=top\r\n[s]\r\nk=1\r\n[]\r\nj=2\r\n",
       {read("", "k", "d", "top"), read("s", "k", "d", "1"), read("", "j", "d", "d")}},
      {"an unterminated \"[name\" line is no header",
       "[t]\r\n[s\r\nk=1\r\n[u=x\r\n",
       {read("t", "k", "d", "1"), read("s", "k", "d", "d"), read("t", "[u", "d", "x")}},
      {"headers: text after ']', ']' and '=' inside",
       "[s] after\r\nk=1\r\n[a]b]\r\nk=2\r\n[c=d]\r\nk=3\r\n",
       {read("s", "k", "d", "1"), read("a]b", "k", "d", "2"), read("c=d", "k", "d", "3")}},
      {"reading into a small buffer",
       "[s]\r\nip=192.168.1.20\r\nname=\xC5\xC5\xD0\xD0\xB0\xF1\r\n",
       {readInto(4, "s", "ip", "d", "192"), readInto(1, "s", "ip", "d", ""),
        readInto(5, "s", "name", "d", "排"), readInto(7, "s", "name", "d", "排行"),
        readInto(4, "s", "absent", "\"default\"", "def")}},
  });
}

TEST(IniProfileRules, FilesInOtherEncodings) {
  runCases({
      // [选择] name=排行, then a section whose name ends in a byte that is ']'
      // when taken alone (0xB5 0x5D is one character: 礭).
      {"code page 936",
       "[\xD1\xA1\xD4\xF1]\r\nname=\xC5\xC5\xD0\xD0\r\n[\xB5\x5D]\r\nk=v\r\n",
       {read("选择", "name", "d", "排行"), read("礭", "k", "d", "v")}},
      {"code page 936: case is ASCII's only, and ideographic spaces are no blanks",
       "[s]\r\n\xA3\xC1=fullwidth\r\n\xA6\xA1=greek\r\nk=\xA1\xA1v\xA1\xA1\r\n",
       {read("s", "Ａ", "d", "fullwidth"), read("s", "ａ", "d", "d"), read("s", "α", "d", "d"),
        read("s", "k", "d", "\u3000v\u3000")}},
      {"UTF-8 with a byte order mark",
       "\xEF\xBB\xBF[选择]\r\nname=排行\r\nk=\xC2\xA0v\r\n",
       {read("选择", "name", "d", "排行"), read("选择", "k", "d", "\u00A0v")}},
      {"UTF-16 little-endian (Notepad's \"Unicode\")",
       "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x92\x63\x4C\x88\r\0\n\0"s,
       {read("s", "k", "d", "排行")}},
      {"UTF-16 big-endian",
       "\xFE\xFF\0[\0s\0]\0\r\0\n\0k\0=\x63\x92\x88\x4C"s,
       {read("s", "k", "d", "排行")}},
  });
}

TEST(IniProfileRules, Writes) {
  runCases({
      {"a value is replaced, the note after it too",
       "[s]\r\nk = 1 ; note\r\nj=0\r\n",
       {write("s", "k", "2"), read("s", "k", "d", "2"), read("s", "j", "d", "0")}},
      {"names ignore case and their blanks",
       "[Server]\r\nIP=1\r\n",
       {write(" server ", "\tip ", "2"), read("SERVER", "Ip", "d", "2")}},
      {"new keys, a new section",
       "[s]\r\nk=1\r\n\r\n[t]\r\nj=2",
       {write("s", "n", "3"), write("t", "m", "4"), write("新", "键", "值"),
        read("s", "n", "d", "3"), read("t", "m", "d", "4"), read("t", "j", "d", "2"),
        read("新", "键", "d", "值"), read("s", "k", "d", "1")}},
      {"a missing file is made",
       std::nullopt,
       {fileExists(false), write("server", "ip", "127.0.0.1"), fileExists(true),
        write("选择", "名", "排行"), read("server", "ip", "d", "127.0.0.1"),
        read("选择", "名", "d", "排行")}},
      {"values as they come back",
       "[s]\r\n",
       {write("s", "lead", "  v"), write("s", "blank", "  "), write("s", "empty", ""),
        write("s", "quoted", "\"q\""), write("s", "semi", "a;b"), write("s", "tab", "x\ty"),
        write("s", ";commented", "c"), read("s", ";commented", "d", "c"),
        read("s", "lead", "d", "v"), read("s", "blank", "d", ""), read("s", "empty", "d", ""),
        read("s", "quoted", "d", "q"), read("s", "semi", "d", "a;b"),
        read("s", "tab", "d", "x\ty")}},
      {"the same value written again",
       "[s]\r\nk=  v\r\n",
       {write("s", "k", "  v"), write("s", "k", "  v"), read("s", "k", "d", "v")}},
      {"into the first of two same sections",
       "[s]\r\nk=1\r\n[s]\r\nk=2\r\n",
       {write("s", "k", "3"), write("s", "j", "4"), read("s", "k", "d", "3"),
        read("s", "j", "d", "4")}},
      {"into the section before the first header",
       "[s]\r\nk=1\r\n",
       {write("", "k", "top"), read("", "k", "d", "top"), read("s", "k", "d", "1")}},
      {"past an unterminated \"[name\" line",
       "[s\r\nk=1\r\n",
       {write("s", "k", "2"), read("s", "k", "d", "2")}},
      {"into a file with lone CR line ends",
       "[s]\rk=1\r",
       {write("s", "j", "2"), read("s", "j", "d", "2"), read("s", "k", "d", "1")}},
      {"into a code page 936 file",
       "[\xD1\xA1\xD4\xF1]\r\nname=\xC5\xC5\xD0\xD0\r\n",
       {write("选择", "ip", "榜"), write("选择", "name", "排行榜"), read("选择", "ip", "d", "榜"),
        read("选择", "name", "d", "排行榜")}},
      {"what code page 936 lacks is '?' in its files, and names are found again so",
       "[\xD1\xA1\xD4\xF1]\r\nname=\xC5\xC5\xD0\xD0\r\n",
       {write("选择", "한", "값"), write("选择", "한", "값"), write("面板한", "键", "1"),
        read("选择", "한", "d", "?"), read("选择", "?", "d", "?"), read("选择", "글", "d", "?"),
        read("面板?", "键", "d", "1"), remove("选择", "한"), read("选择", "?", "d", "d"),
        read("选择", "name", "d", "排行")}},
      {"into a UTF-16 file",
       "\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0\x31\0\r\0\n\0"s,
       {write("s", "j", "排行"), read("s", "j", "d", "排行"), read("s", "k", "d", "1")}},
  });
}

TEST(IniProfileRules, Removals) {
  runCases({
      {"a key goes, the others stay",
       "[s]\r\nk=1\r\nj=2\r\n",
       {remove("s", "k"), read("s", "k", "d", "d"), read("s", "j", "d", "2")}},
      {"an absent key, section or file",
       "[s]\r\nk=1\r\n",
       {remove("s", "absent"), remove("absent", "k"), read("s", "k", "d", "1")}},
      {"from a missing file: no file is made", std::nullopt, {remove("s", "k"), fileExists(false)}},
      {"every line of a key written twice",
       "[s]\r\nk=1\r\nj=0\r\nK = 2\r\n[t]\r\nk=3\r\n",
       {remove("s", "k"), read("s", "k", "d", "d"), read("s", "j", "d", "0"),
        read("t", "k", "d", "3")}},
      {"from the first of two same sections",
       "[s]\r\nk=1\r\n[s]\r\nk=2\r\n",
       {remove("s", "k"), read("s", "k", "d", "d")}},
      {"before the first header",
       "k=top\r\n[s]\r\nk=1\r\n",
       {remove("", "k"), read("", "k", "d", "d"), read("s", "k", "d", "1")}},
      {"an empty value is a value",
       "[s]\r\nk=1\r\n",
       {write("s", "k", ""), read("s", "k", "d", "")}},
  });
}

TEST(IniProfileRules, WritesThatWouldChangeTheLinesAreRefused) {
  // The profile functions would write them as they are: a page could then
  // add a section or key of its choice, or one that reads back as a comment.
  runCases({
      {"line breaks, '=', empty keys, keys that read as a header",
       "[s]\r\nk=1\r\n",
       {write("s", "j", "x\r\n[server]\r\nip=6.6.6.6", false), write("s", "j", "x\ny=z", false),
        write("s\nt", "j", "x", false), write("s", "j\rk", "x", false),
        write("s", "a=b", "x", false), write("s", "  ", "x", false), write("s", "", "x", false),
        write("s", "[k]", "x", false), write("s", "[k", "x", false),
        write("s", "j", "x\0y"s, false), read("server", "ip", "d", "d"), read("s", "y", "d", "d"),
        read("s", "a", "d", "d"), read("s", "j", "d", "d"), read("s", "[k]", "d", "d"),
        read("k", "", "d", "d"), read("s", "k", "d", "1")}},
  });
  testing::TempDirectory dir;
  for (const Implementation& how : implementations()) {
    SCOPED_TRACE(how.name);
    EXPECT_FALSE(how.write(dir.file("missing-folder/config.ini"), "s", "k", "v"));
  }
}

TEST(IniProfileRules, KeptDifferences) {
  runCases({
      // The Linux client writes UTF-8 (design: program text is UTF-8); the
      // profile functions read a file without a byte order mark in the
      // system's code page, so its non-ASCII text reads as other
      // characters on Windows. ASCII reads alike.
      {"a UTF-8 file without a byte order mark",
       "[s]\r\nk=排行\r\nip=1\r\n",
       {readDiffering("s", "k", "排行", "鎺掕\uE511"), read("s", "ip", "d", "1")},
       false},
      // A new file: the Linux client's is UTF-8 and holds every character;
      // the profile functions write the system's code page, which lacks it.
      {"a new file and a character code page 936 lacks",
       std::nullopt,
       {write("s", "k", "한"), readDiffering("s", "k", "한", "?")},
       false},
      // Beyond the basic plane: the program's own conversion makes one '?'
      // of a character, the profile functions one of each half of it.
      {"a character beyond the basic plane in a code page 936 file",
       "[\xD1\xA1\xD4\xF1]\r\nname=\xC5\xC5\xD0\xD0\r\n",
       {write("选择", "k", "😀"), readDiffering("选择", "k", "?", "??")},
       false},
  });
}

}  // namespace
}  // namespace orvane
