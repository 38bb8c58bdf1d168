// Hostile names and texts reach a terminal only escaped: the escape itself,
// and the tool's standard output and standard error over names of files and
// texts of a catalogue made to attack the terminal.
#include "Json.h"
#include "TempDir.h"
#include "TerminalText.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(TerminalText, EscapesControlCharactersBadBytesAndTheBackslashOnly) {
  const struct {
    std::string text;
    std::string shown;
  } kCases[] = {
      {"plain report.pdf", "plain report.pdf"},
      {"Schrödinger €", "Schrödinger €"},
      {"x\x1b]52;c;SGVsbG8=\a.pdf", "x\\e]52;c;SGVsbG8=\\a.pdf"},
      {"\x1b[2J", "\\e[2J"},
      {"one\ntwo\tthree\r", "one\\ntwo\\tthree\\r"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},
      {"csi \xc2\x9b and \xc2\x80", "csi \\u009b and \\u0080"},
      {"nbsp \xc2\xa0 stays", "nbsp \xc2\xa0 stays"},
      {"raw \x9b\xff", "raw \\x9b\\xff"},
      {"cut \xe2\x82", "cut \\xe2\\x82"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
      {"back\\slash \\e", "back\\\\slash \\\\e"},
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(TerminalText(c.text), c.shown) << c.text;
}

// A status of -1 means that the tool did not exit by itself, for instance that a signal ended it.
struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the tool in dir with its own names database; the two streams apart.
Output RunTool(const TempDir& dir, const std::vector<std::string>& args) {
  // No shell is used, so line feeds, quotes and bad bytes reach the tool exactly as given. These
  // strings are built before the fork and must live until execve, which gets pointers into them.
  const std::string tool = MORVANE_BIN_DIR "/morvane-catalogue";
  const std::string out = dir / ".stdout", err = dir / ".stderr";
  const std::string data = "XDG_DATA_DIRS=" + (dir / "share");
  const std::string home = "XDG_DATA_HOME=" + (dir / "home");
  pid_t pid = fork();
  if (pid == 0) {
    // The folder changes in the child only; relative names in `args` are then names in dir. The
    // status 127 is the shell's own for a command that could not be run.
    if (chdir(dir.Path().c_str()) != 0)
      _exit(127);
    // The streams go to files and not to pipes, so long output cannot fill a pipe and stall the
    // tool while the parent waits for it.
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    // execve wants pointers to non-const char but does not write through them. Both lists have to
    // end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The environment is built anew, so the user's language settings and own data folders have no
    // influence on the result.
    std::vector<char*> env{const_cast<char*>(data.c_str()), const_cast<char*>(home.c_str())};
    // A sanitizer build's checks keep their options, and so what they leave
    // to the system's libraries.
    for (char** variable = environ; *variable != nullptr; ++variable) {
      // A search for the ending finds the variables of all sanitizers, such as ASAN_OPTIONS= and
      // UBSAN_OPTIONS=.
      if (std::string_view(*variable).find("SAN_OPTIONS=") != std::string_view::npos)
        env.push_back(*variable);
    }
    env.push_back(nullptr);
    execve(tool.c_str(), argv.data(), env.data());
    // Reached only when execve fails. _exit leaves out the exit handlers and the buffers that the
    // child copied from the test program, which exit would run and write a second time.
    _exit(127);
  }
  Output r;
  int status = 0;
  waitpid(pid, &status, 0);
  // Exit statuses run from 0 to 255, so -1 cannot be confused with one.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = dir.ReadFile(".stdout");
  r.err = dir.ReadFile(".stderr");
  return r;
}

// Where bytes hold what a terminal would obey or cannot show: a control
// character other than the line feed (C0, DEL, C1 in UTF-8), or a byte that
// is not UTF-8; npos when there is none.
size_t FirstUnsafeByte(const std::string& bytes) {
  // Each round looks at one whole character and moves past it. For "a\x1b[2J" the first round
  // passes the a and the second returns 1.
  for (size_t at = 0; at < bytes.size();) {
    const unsigned char c = static_cast<unsigned char>(bytes[at]);
    // The line feed is let through because the tool ends its own lines with it. A line feed that
    // comes from a name is therefore not noticed here, and the tests look for its escaped form
    // instead.
    if ((c < 0x20 && c != '\n') || c == 0x7f)
      return at;
    if (c < 0x80) {
      at++;
      continue;
    }
    // The first byte gives the length. 0xc0 and 0xc1 could only begin overlong forms, 0xf5 and
    // above would pass U+10FFFF, and 0x80 to 0xbf can only continue a character, so all of these
    // give 0.
    const int length = c >= 0xc2 && c <= 0xdf   ? 2
                       : c >= 0xe0 && c <= 0xef ? 3
                       : c >= 0xf0 && c <= 0xf4 ? 4
                                                : 0;
    // The length is checked before the following bytes are read, so a character cut off at the end
    // is reported and nothing is read past it.
    if (length == 0 || at + length > bytes.size())
      return at;
    for (int k = 1; k < length; k++) {
      // A continuation byte has the top bits 10, which the mask 0xc0 leaves as 0x80.
      if ((static_cast<unsigned char>(bytes[at + k]) & 0xc0) != 0x80)
        return at;
    }
    // U+0080 to U+009F are written c2 80 to c2 9f: correct UTF-8, but control characters. From c2
    // a0, the no-break space, they can be shown.
    if (c == 0xc2 && static_cast<unsigned char>(bytes[at + 1]) < 0xa0)
      return at;
    at += length;
  }
  return std::string::npos;
}

// The names attack in different ways: this one holds the sequence that sets the clipboard, the
// next clears the screen, and the third breaks the line to fake one of the tool's own.
const std::string kClipboard = "x\x1b]52;c;SGVsbG8=\a.pdf";
const std::string kClear = "a\x1b[2Jb.pdf";
const std::string kForged = "n\nforged: line.pdf";
const std::string kBadByte = "bad\xff.pdf";
// The literal is in two parts because a hex escape takes every hex digit that follows: in one
// piece, \x9b31 would be read as a single number. U+009B alone does what ESC [ does.
const std::string kC1 =
    "csi\xc2\x9b"
    "31m.pdf";
const std::string kDelete = "del\x7f.pdf";

// A catalogue whose one record carries the same attacks in its texts, the
// files of those names, and a names database that knows *.pdf.
class HostileTool : public testing::Test {
 protected:
  void SetUp() override {
    sqlite2::Writer writer;
    std::string error;
    ASSERT_TRUE(writer.AddTable("FILE_EXTENSIONS",
                                "CREATE TABLE FILE_EXTENSIONS (EXTENSION, DESCRIPTION, "
                                "MIME_TYPE, DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE)",
                                7, &error))
        << error;
    // Each kind of attack stands in some column; the extension stays plain so that the search by
    // name finds this record.
    std::vector<sqlite2::Writer::Value> row = {"pdf",
                                               "clear\x1b[2J",
                                               "application/pdf\a",
                                               "B",
                                               "App\nforged line",
                                               "Dev\xff\xc2\x9b",
                                               "www.example.org\x7f"};
    ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", row, &error)) << error;
    ASSERT_TRUE(writer.WriteFile(fDir / "kadu.sdb", &error)) << error;
    // RunTool names this share folder in XDG_DATA_DIRS, and the MIME database is looked for in
    // mime below it.
    std::filesystem::create_directories(fDir / "share/mime");
    fDir.WriteFile("share/mime/globs2", "# weight:type:glob\n50:application/pdf:*.pdf\n");
    for (const std::string& name : {kClipboard, kClear, kForged, kBadByte, kC1, kDelete})
      fDir.WriteFile(name, "%PDF-1.4\n%%EOF\n");
  }

  TempDir fDir;
};

TEST_F(HostileTool, NoControlCharacterOrBadByteReachesEitherStream) {
  const std::string files[] = {kClipboard, kClear, kForged, kBadByte, kC1, kDelete};
  const struct {
    const char* what;
    std::vector<std::string> args;
    // Without this piece, a tool that printed nothing would pass the two checks for unsafe bytes.
    std::string expected;  // an escaped piece that shows the text got through
  } kCases[] = {
      {"lookup of hostile names and texts",
       {"lookup", "--catalogue", "kadu.sdb", kClipboard, kClear, kForged, kBadByte, kC1, kDelete},
       "x\\e]52;c;SGVsbG8=\\a.pdf:"},
      {"lookup of a missing file",
       {"lookup", "--catalogue", "kadu.sdb", "gone\x1b[2J.pdf"},
       "gone\\e[2J.pdf"},
      {"lookup with a missing catalogue",
       {"lookup", "--catalogue", "no\n.sdb", kClear},
       "no\\n.sdb"},
      {"query of hostile texts",
       {"query", "kadu.sdb", "SELECT * FROM FILE_EXTENSIONS"},
       "clear\\e[2J|application/pdf\\a|B|App\\nforged line|Dev\\xff\\u009b|www.example.org\\x7f"},
      {"query whose error quotes it",
       {"query", "kadu.sdb", "SELECT * FROM \"\x1b[2J\xff\""},
       "\\e[2J\\xff"},
      {"check of a missing file", {"check", "gone\r\x1b[2J.sdb"}, "gone\\r\\e[2J.sdb"},
      {"export to a folder that is missing",
       {"export", "--format", "csv", "kadu.sdb", "no/such\x1b[2J/out.csv"},
       "such\\e[2J"},
      {"an unknown command", {"\x1b]0;title\a"}, "\\e]0;title\\a"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Output r = RunTool(fDir, c.args);
    EXPECT_EQ(FirstUnsafeByte(r.out), std::string::npos) << r.out;
    EXPECT_EQ(FirstUnsafeByte(r.err), std::string::npos) << r.err;
    // The streams are joined because some cases answer and others fail, and the text may come out
    // on either.
    EXPECT_NE((r.out + r.err).find(c.expected), std::string::npos) << r.out << r.err;
  }
  // Every attacking name came out, each on a line of its own.
  const Output r = RunTool(fDir, kCases[0].args);
  // All six names end in .pdf and so find the record, which makes status 0 the right one.
  EXPECT_EQ(r.status, 0) << r.err;
  // The line feed put before the output lets the first name match like the others. For kForged the
  // match shows that the name stayed on one line, with its line feed as \n.
  for (const std::string& name : files)
    EXPECT_NE(("\n" + r.out).find("\n" + TerminalText(name) + ":\n"), std::string::npos) << name;
  EXPECT_NE(r.out.find("  record: pdf | clear\\e[2J | "), std::string::npos) << r.out;
}

TEST_F(HostileTool, JsonCarriesTheTextsEscapedAndParses) {
  const Output lookup = RunTool(fDir, {"lookup", "--json", "--catalogue", "kadu.sdb", kClear,
                                       kForged, kBadByte, kC1, kDelete});
  EXPECT_EQ(FirstUnsafeByte(lookup.out), std::string::npos) << lookup.out;
  const json::Value answers = json::Parse(lookup.out);
  ASSERT_EQ(answers.array.size(), 5u);
  // Names in valid UTF-8 come back byte for byte once parsed, control characters included.
  EXPECT_EQ(answers.array[0]["file"].string, kClear);
  EXPECT_EQ(answers.array[1]["file"].string, kForged);
  // JSON text has to be UTF-8, so the byte 0xff is replaced by U+FFFD, written ef bf bd. The real
  // file name cannot be had back from this answer.
  EXPECT_EQ(answers.array[2]["file"].string, "bad\xef\xbf\xbd.pdf");
  EXPECT_EQ(answers.array[3]["file"].string, kC1);
  EXPECT_EQ(answers.array[4]["file"].string, kDelete);
  EXPECT_EQ(answers.array[0]["records"].array[0]["DESCRIPTION"].string, "clear\x1b[2J");

  const Output query =
      RunTool(fDir, {"query", "--json", "kadu.sdb", "SELECT * FROM FILE_EXTENSIONS"});
  EXPECT_EQ(FirstUnsafeByte(query.out), std::string::npos) << query.out;
  const json::Value row = json::Parse(query.out);
  // One record comes as one array of its seven values in column order, so 4 is APPLICATION, 5
  // DEVELOPER and 6 WEBSITE.
  ASSERT_EQ(row.array.size(), 7u);
  EXPECT_EQ(row.array[4].string, "App\nforged line");
  // Only the bad byte is replaced. The C1 character after it is valid UTF-8 and survives, though
  // the raw output above held it escaped.
  EXPECT_EQ(row.array[5].string, "Dev\xef\xbf\xbd\xc2\x9b");
  EXPECT_EQ(row.array[6].string, "www.example.org\x7f");
}

}  // namespace
