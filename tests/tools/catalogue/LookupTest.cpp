// morvane-catalogue lookup on files made here or installed, with the shipped
// catalogue and this machine's shared MIME database: the records, the two
// types and whether they disagree; the description and the applications; the
// errors and the exit status.
#include "Command.h"
#include "Json.h"
#include "ScratchDesktop.h"
#include "TempDir.h"
#include "Writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A header line, one object and a trailer are all this PDF has, which is enough for the content to
// be told as application/pdf in the cases below.
const std::string kPdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< >>\n%%EOF\n";
// The length 20 is given because the bytes hold NULs: built from the pointer alone, the string
// would end after the first four bytes, before the JFIF mark.
const std::string kJpeg = std::string("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);

// A folder of files, looked up with the catalogue beside the built programs.
class Lookup : public testing::Test {
 protected:
  // The macro is joined to the file name as a literal. It must be an absolute path, since Run
  // changes folder before it uses it.
  void SetUp() override { fCatalogue = MORVANE_BIN_DIR "/kadu.sdb"; }

  // Runs lookup in the folder with the variables `env`; standard error goes
  // to `err`.
  CommandResult Run(const std::string& args, std::string* err = nullptr,
                    const std::string& env = "", const std::string& catalogue = "") {
    // The shell splits `args`, so one string can carry several names and options, and a name with
    // blanks needs its own quotes. `env` stands directly before the quoted program and so must end
    // with a blank: "LANGUAGE=de " sets the variable for this one command. The parentheses hold
    // the cd and the redirection together, which puts .stderr in the test's folder, and the status
    // is that of the tool.
    CommandResult result =
        RunCommand("(cd '" + fDir.Path() + "' && " + env +
                   "'" MORVANE_BIN_DIR "/morvane-catalogue' lookup --catalogue '" +
                   (catalogue.empty() ? fCatalogue : catalogue) + "' " + args + " 2>.stderr)");
    // The shell empties .stderr at each run, so this is the text of this run alone. It has to be
    // read before the next Run.
    if (err != nullptr)
      *err = fDir.ReadFile(".stderr");
    return result;
  }

  // Only the standard output is kept; a test that cares for the status or the errors calls Run as
  // well.
  json::Value RunJson(const std::string& args, const std::string& env = "") {
    return json::Parse(Run("--json " + args, nullptr, env).output);
  }

  // A ZIP archive of the given entries, written by the system's Python.
  void WriteZip(const std::string& leaf, const std::vector<std::string>& entries) {
    // The names go into single-quoted Python strings, so they may hold no apostrophe or backslash.
    // The entries are stored in the order given, each with the same small XML text.
    std::string script = "import zipfile\nwith zipfile.ZipFile('" + leaf + "', 'w') as z:\n";
    for (const std::string& entry : entries)
      script += "    z.writestr('" + entry + "', '<?xml version=\"1.0\"?><x/>')\n";
    fDir.WriteFile("zip.py", script);
    // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
    // without the archive.
    ASSERT_EQ(RunCommand("cd '" + fDir.Path() + "' && /usr/bin/python3 zip.py").status, 0);
  }

  // The test framework makes a new fixture object for each test, so each has a TempDir of its own
  // and no files of another test.
  TempDir fDir;
  std::string fCatalogue;
};

// The first installed file whose name ends so, or "".
std::string InstalledFile(const std::string& folder, const std::string& ending) {
  // With the error code, a missing or unreadable folder ends the loop instead of throwing, and the
  // answer is then "". The order of a folder's entries is not fixed, so which font comes first can
  // differ between machines.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_regular_file() && it->path().string().ends_with(ending))
      return it->path().string();
  }
  return "";
}

// All files are made first, then each is looked up alone as JSON and compared with its row of the
// table. Two of them are looked up again at the end in the form for people.
TEST_F(Lookup, EachFileGetsTheRecordOfItsExtensionAndTheTypesOfItsNameAndContent) {
  if (!HaveProgram("/usr/bin/python3"))
    GTEST_SKIP() << "no /usr/bin/python3 to make the .pyc and the .docx";
  fDir.WriteFile("IMG_1234.JPG", kJpeg);
  fDir.WriteFile("report_final.pdf", kPdf);
  // A file of no bytes has a content type of its own, application/x-zerosize, whatever its name
  // says.
  fDir.WriteFile("empty.pdf", "");
  fDir.WriteFile("m.py", "x = 1\n");
  // Python puts its version into the name under __pycache__, so a pattern finds the file and the
  // copy gets a fixed name. The 311 in that name says nothing of the Python that wrote it. The
  // folder is new, so the pattern matches one file, as cp needs when its target is no folder.
  ASSERT_EQ(RunCommand("cd '" + fDir.Path() +
                       "' && /usr/bin/python3 -m py_compile m.py && cp __pycache__/m.*.pyc "
                       "__init__.cpython-311.pyc")
                .status,
            0);
  // Fonts are taken from the machine as they are found. Where there is none the file is not made,
  // and the loop below passes over its case.
  const std::string ttf = InstalledFile("/usr/share/fonts", ".ttf");
  const std::string otf = InstalledFile("/usr/share/fonts", ".otf");
  if (!ttf.empty())
    fs::copy_file(ttf, fDir / "Font.ttf");
  if (!otf.empty())
    fs::copy_file(otf, fDir / "Font.otf");
  WriteZip("report.docx", {"[Content_Types].xml", "_rels/.rels", "word/document.xml"});
  // A plain ZIP under a PDF's name: here the two types truly contradict each other.
  WriteZip("looks.pdf", {"a.xml"});
  // The start of a DOS program, 16 bytes with NULs among them and so again with a length, then 200
  // filler bytes: 216 in all, under the name of a photo.
  fDir.WriteFile("photo.jpg", std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16) +
                                  std::string(200, '\x01'));
  fs::copy_file(fCatalogue, fDir / "kadu.sdb");
  // A name without an extension that the MIME database still knows, so there is a type by name but
  // no record.
  fDir.WriteFile("Makefile", "CC = cc\n\nall: hello\n\nhello: hello.c\n\t$(CC) -o $@ $<\n");
  // A program without an extension: neither the catalogue nor the name helps, and the type comes
  // from the content alone.
  fs::copy_file("/usr/bin/ls", fDir / "ls-copy");
  // The dot that begins a hidden file's name starts no extension, so no record and has_extension
  // false are expected.
  fDir.WriteFile(".bashrc", "# ~/.bashrc\nalias ls='ls --color=auto'\nexport PATH=\"$HOME/bin\"\n");
  // The table keeps a pointer into this string, which therefore has to outlive it.
  const std::string docx =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

  // Two different types are not yet a disagreement. An empty file named .pdf contradicts nothing,
  // and a Makefile whose content is text/plain is only described less exactly, so both expect
  // false. looks.pdf, a ZIP by content, and photo.jpg, a program by content, expect true.
  struct {
    const char* file;
    const char* record;  // the first record's extension; "" for none
    const char* byName;  // "" for none
    std::string byContent;
    bool disagree;
  } cases[] = {
      {"IMG_1234.JPG", "jpg", "image/jpeg", "image/jpeg", false},
      {"report_final.pdf", "pdf", "application/pdf", "application/pdf", false},
      {"__init__.cpython-311.pyc", "pyc", "application/x-python-bytecode",
       "application/x-python-bytecode", false},
      {"Font.ttf", "ttf", "font/ttf", "font/ttf", false},
      {"Font.otf", "otf", "font/otf", "font/otf", false},
      {"empty.pdf", "pdf", "application/pdf", "application/x-zerosize", false},
      {"report.docx", "docx", docx.c_str(), docx, false},
      {"looks.pdf", "pdf", "application/pdf", "application/zip", true},
      {"photo.jpg", "jpg", "image/jpeg", "application/x-ms-dos-executable", true},
      {"kadu.sdb", "sdb", "", "application/x-sqlite2", false},
      {"Makefile", "", "text/x-makefile", "text/plain", false},
      {"ls-copy", "", "", "application/x-executable", false},
      {".bashrc", "", "", "text/plain", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The names are compared as std::string, because == on two char pointers would compare
    // addresses. A missing font drops its own case only.
    if ((c.file == std::string("Font.ttf") && ttf.empty()) ||
        (c.file == std::string("Font.otf") && otf.empty())) {
      std::printf("no installed font for %s\n", c.file);
      continue;
    }
    // The answer is an array even for a single file.
    json::Value answers = RunJson(std::string("'") + c.file + "'");
    ASSERT_EQ(answers.array.size(), 1u);
    const json::Value& a = answers.array[0];
    // An answer with an error need not have the other fields, so the case stops here and shows the
    // reason.
    ASSERT_FALSE(a.Has("error")) << a["error"].string;
    EXPECT_EQ(a["records"].array.empty() ? "" : a["records"].array[0]["EXTENSION"].string,
              c.record);
    EXPECT_EQ(a["by_name"].IsNull() ? "" : a["by_name"].string, c.byName);
    EXPECT_EQ(a["by_content"].string, c.byContent);
    EXPECT_EQ(a["disagree"].boolean, c.disagree);
    // This equates having an extension with having a record, which holds because every extension
    // in the table is in the catalogue. A case like notes.qqq in the next test would need a column
    // of its own.
    EXPECT_EQ(a["has_extension"].boolean, *c.record != '\0');
    // The type the applications are for: the name's, else the record's.
    EXPECT_EQ(a["type"].string, *c.byName   ? c.byName
                                : *c.record ? a["records"].array[0]["MIME_TYPE"].string
                                            : c.byContent);
  }

  // Read by a person: the records, both types, the warning.
  std::string err;
  // Status 0 is right although looks.pdf disagrees and Makefile has no record: a disagreement is a
  // warning in the output, and a name without an extension is no failed search.
  CommandResult text = Run("looks.pdf Makefile", &err);
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(err, "");
  // The check stops after "pdf | ", so the catalogue's own wording can change without breaking the
  // test.
  EXPECT_NE(text.output.find("looks.pdf:\n  record: pdf | "), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("\n  by name: application/pdf\n  by content: application/zip\n"
                             "  the name and the content disagree: the name says "
                             "application/pdf, the content is application/zip\n"),
            std::string::npos)
      << text.output;
  EXPECT_NE(text.output.find("Makefile:\n  record: none, the name has no extension\n"
                             "  by name: text/x-makefile\n"),
            std::string::npos)
      << text.output;
}

TEST_F(Lookup, UnreadableFilesAreToldAndTheOthersStillAnswered) {
  fDir.WriteFile("report.pdf", kPdf);
  fDir.WriteFile("notes.qqq", "plain words\n");
  fs::create_directory(fDir / "folder");
  // Opening a FIFO for reading normally waits for a writer. A tool that did so before looking at
  // the kind of file would hang here rather than fail.
  ASSERT_EQ(mkfifo((fDir / "pipe.pdf").c_str(), 0600), 0);
  // The link exists but its target does not, and the message is the same as for a file that is
  // gone.
  fs::create_symlink("nowhere.pdf", fDir / "dangling.pdf");
  struct {
    const char* file;
    int status;
    const char* err;
  } cases[] = {
      {"report.pdf", 0, ""},
      {"notes.qqq", 1, ""},  // an extension the catalogue does not know
      {"gone.pdf", 1, "morvane-catalogue: cannot read gone.pdf: No such file or directory\n"},
      {"dangling.pdf", 1,
       "morvane-catalogue: cannot read dangling.pdf: No such file or directory\n"},
      {"folder", 1, "morvane-catalogue: cannot read folder: a folder, not a regular file\n"},
      {"pipe.pdf", 1, "morvane-catalogue: cannot read pipe.pdf: a FIFO, not a regular file\n"},
      {"/dev/null", 1, "morvane-catalogue: cannot read /dev/null: a device, not a regular file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string err;
    CommandResult result = Run(c.file, &err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(err, c.err);
    // Output and error exclude each other here. notes.qqq shows why the status cannot decide it:
    // it gives 1, yet has an answer and no error.
    EXPECT_EQ(result.output.empty(), *c.err != '\0') << result.output;
  }
  // Root reads any file: the permission case is for everyone else.
  if (geteuid() != 0) {
    fDir.WriteFile("locked.pdf", kPdf);
    chmod((fDir / "locked.pdf").c_str(), 0);
    std::string lockedErr;
    EXPECT_EQ(Run("locked.pdf", &lockedErr).status, 1);
    EXPECT_EQ(lockedErr, "morvane-catalogue: cannot read locked.pdf: Permission denied\n");
  }
  // One file that fails is enough for status 1; the others are still answered.
  CommandResult all = Run("report.pdf gone.pdf pipe.pdf");
  // Status 1 must not be taken to mean that there is no output.
  EXPECT_EQ(all.status, 1);
  EXPECT_NE(all.output.find("report.pdf:"), std::string::npos);
  // In JSON a failed file keeps its place in the array, with an error in it, so answers can be
  // matched to arguments by position.
  json::Value answers = RunJson("report.pdf gone.pdf");
  ASSERT_EQ(answers.array.size(), 2u);
  EXPECT_EQ(answers.array[0]["records"].array[0]["EXTENSION"].string, "pdf");
  EXPECT_EQ(answers.array[1]["error"].string, "No such file or directory");
}

TEST_F(Lookup, ACatalogueThatCannotBeUsedIsToldWithStatusTwo) {
  fDir.WriteFile("report.pdf", kPdf);
  fDir.WriteFile("words.sdb", "not a catalogue, only words\n");
  // A catalogue whose schema reads but whose table and index pages are gone.
  sqlite2::Writer writer;
  std::string error;
  // The 7 is the number of columns in the statement, and the row added below has as many values.
  ASSERT_TRUE(writer.AddTable("FILE_EXTENSIONS",
                              "CREATE TABLE FILE_EXTENSIONS (EXTENSION, DESCRIPTION, MIME_TYPE, "
                              "DATA_TYPE, APPLICATION, DEVELOPER, WEBSITE)",
                              7, &error))
      << error;
  const std::vector<sqlite2::Writer::Value> row = {"pdf", "PDF", "", "B", "", "", ""};
  ASSERT_TRUE(writer.AddRow("FILE_EXTENSIONS", row, &error)) << error;
  ASSERT_TRUE(writer.WriteFile(fDir / "damaged.sdb", &error)) << error;
  {
    std::fstream file(fDir / "damaged.sdb", std::ios::in | std::ios::out | std::ios::binary);
    // Pages here are 1024 bytes, so the first two stay and everything after byte 2048 becomes
    // 0xff; a file of five pages would lose 3072 bytes. Opening for reading and writing keeps the
    // old content, and the block closes the stream so that the bytes are on disk before the tool
    // runs.
    file.seekp(2 * 1024);
    file << std::string(fs::file_size(fDir / "damaged.sdb") - 2 * 1024, '\xff');
  }
  // A sound database that merely lacks the table, to be told apart from a damaged one.
  sqlite2::Writer other;
  ASSERT_TRUE(other.AddTable("OTHER", "CREATE TABLE OTHER (A)", 1, &error)) << error;
  ASSERT_TRUE(other.WriteFile(fDir / "other.sdb", &error)) << error;

  struct {
    const char* catalogue;
    const char* err;
  } cases[] = {
      {"missing.sdb", "cannot open missing.sdb: No such file or directory"},
      {"words.sdb", "cannot open words.sdb: file is encrypted or is not a database"},
      {"other.sdb", "cannot open other.sdb: it has no table FILE_EXTENSIONS"},
      // Its schema reads well, its records do not: the search fails.
      {"damaged.sdb", "cannot search damaged.sdb: database disk image is malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.catalogue);
    std::string err;
    // Both forms must fail alike, so JSON output is empty too and not an empty array.
    for (const char* args : {"report.pdf", "--json report.pdf"}) {
      CommandResult result = Run(args, &err, "", c.catalogue);
      EXPECT_EQ(result.status, 2);
      EXPECT_EQ(err, std::string("morvane-catalogue: ") + c.err + "\n");
      EXPECT_EQ(result.output, "") << "no answers where the catalogue cannot give them";
    }
  }
  // Opening an SQLite database can create the file, so a mistyped name could leave an empty one
  // behind.
  EXPECT_FALSE(fs::exists(fDir / "missing.sdb")) << "a look-up creates no catalogue";
}

TEST_F(Lookup, TheApplicationsInstalledHereComeDefaultFirstWithTheDescription) {
  ScratchDesktop desktop;
  if (!desktop.Ready())
    GTEST_SKIP() << "no update-mime-database or update-desktop-database";
  fDir.WriteFile("notes.mvtest", "notes\n");
  // The variables are appended to Environment() directly, so its text has to end with a blank.
  // LANGUAGE is emptied because by gettext's custom it goes before LANG.
  json::Value a = RunJson("notes.mvtest", desktop.Environment() + "LANGUAGE= LANG=C ").array[0];
  EXPECT_EQ(a["type"].string, ScratchDesktop::kType);
  EXPECT_EQ(a["type_description"].string, ScratchDesktop::kEnglish);
  // The size is asserted before the entries are indexed. Order and the default flag are checked
  // apart, since either could be wrong alone.
  ASSERT_EQ(a["applications"].array.size(), 2u);
  EXPECT_EQ(a["applications"].array[0]["id"].string, ScratchDesktop::kEditor);
  EXPECT_EQ(a["applications"].array[0]["name"].string, "Morvane Test Editor");
  EXPECT_TRUE(a["applications"].array[0]["default"].boolean);
  EXPECT_EQ(a["applications"].array[1]["id"].string, ScratchDesktop::kViewer);
  EXPECT_FALSE(a["applications"].array[1]["default"].boolean);

  // In German only the description changes; the applications keep the names seen above.
  CommandResult text = Run("notes.mvtest", nullptr, desktop.Environment() + "LANGUAGE=de ");
  EXPECT_NE(text.output.find("  description: Morvane-Testdatei (application/x-morvane-test)\n"
                             "  application: Morvane Test Editor (morvane-test-editor.desktop), "
                             "the default\n"
                             "  application: Morvane Test Viewer (morvane-test-viewer.desktop)\n"),
            std::string::npos)
      << text.output;

  // The installed database's own German description of PDF.
  std::ifstream xml("/usr/share/mime/application/pdf.xml");
  // If the file cannot be opened, getline fails at once, `german` stays empty and the rest is
  // skipped.
  std::string line, german;
  std::smatch match;
  // This finds a comment that stands on one line and is marked exactly "de", and takes its text up
  // to the next tag.
  const std::regex comment("<comment xml:lang=\"de\">([^<]*)</comment>");
  while (german.empty() && std::getline(xml, line)) {
    if (std::regex_search(line, match, comment))
      german = match[1];
  }
  if (german.empty())
    GTEST_SKIP() << "the installed database describes PDF in no German";
  fDir.WriteFile("report.pdf", kPdf);
  // The expected text comes from the installed file, so the test does not depend on one release's
  // wording.
  EXPECT_EQ(RunJson("report.pdf", "LANGUAGE=de ").array[0]["type_description"].string, german);
  EXPECT_EQ(RunJson("report.pdf", "LANGUAGE= LANG=C ").array[0]["type_description"].string,
            "PDF document");
}

TEST_F(Lookup, AWrongCommandLineGivesStatusTwo) {
  // Run always gives --catalogue, so the first two lack only a file to look up, and the third has
  // an option that does not exist.
  for (const char* args : {"", "--json", "--frobnicate report.pdf"}) {
    SCOPED_TRACE(args);
    std::string err;
    EXPECT_EQ(Run(args, &err).status, 2);
    // Only the prefix is checked, which leaves the wording of the usage message free.
    EXPECT_NE(err.find("morvane-catalogue: "), std::string::npos);
  }
}

}  // namespace
