// `cmake --install` into a temporary prefix, and the installed tree used the
// way a user or a packager uses it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr bool kHasProgram = MORVANE_INSTALL_HAS_PROGRAM != 0;
const fs::path kAppDir = MORVANE_INSTALL_APPDIR;
const fs::path kBinDir = MORVANE_INSTALL_BINDIR;
const fs::path kDataDir = MORVANE_INSTALL_DATADIR;
const fs::path kManDir = MORVANE_INSTALL_MANDIR;
const char* const kIconSizes[] = {"16x16", "32x32", "64x64", "128x128", "256x256"};
const char kCountBatch[] = "SELECT COUNT(*) FROM FILE_EXTENSIONS;";
const char kAppId[] = "org.example.morvane";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The full path of a program on PATH, or empty.
fs::path FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

// Runs argv[0] (a path) in cwd; with uid set, as that user and its group, with
// no supplementary groups. Output goes through files in scratch.
Outcome RunCommand(const std::vector<std::string>& argv, const fs::path& scratch,
                   const fs::path& cwd = {}, uid_t uid = uid_t(-1), gid_t gid = gid_t(-1)) {
  const fs::path out = scratch / "stdout", err = scratch / "stderr";
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
      _exit(126);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0)
      _exit(126);
    if (uid != uid_t(-1) && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
      _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Outcome r;
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// Every entry below root that is not a folder: "path" for a file, "path ->
// target" for a symbolic link, paths relative to root.
std::vector<std::string> ListTree(const fs::path& root) {
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_symlink())
      entries.push_back(e.path().lexically_relative(root).string() + " -> " +
                        fs::read_symlink(e.path()).string());
    else if (!e.is_directory())
      entries.push_back(e.path().lexically_relative(root).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string LinkEntry(const std::string& name) {
  return (kBinDir / name).string() + " -> " + (kAppDir / name).lexically_relative(kBinDir).string();
}

// A value of the [Desktop Entry] group.
std::string DesktopValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key + "=", 0) == 0)
      return line.substr(key.size() + 1);
  }
  return {};
}

// A temporary folder holding the install prefix, an unrelated working folder
// and the output files of the commands run. The tree is installed afresh for
// every test, since tests move it and take away write permission.
class InstalledTree : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "morvane-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr) << std::strerror(errno);
    fRoot = name;
    // Another user must be able to reach the prefix.
    fs::permissions(fRoot, fs::perms(0755));
    fPrefix = fRoot / "prefix";
    fWork = fRoot / "elsewhere";
    fScratch = fRoot / "scratch";
    fs::create_directories(fWork);
    fs::create_directories(fScratch);
    fs::permissions(fScratch, fs::perms(0777));
    Outcome install = RunCommand(
        {MORVANE_CMAKE, "--install", MORVANE_BUILD_DIR, "--prefix", fPrefix.string()}, fScratch);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
  }

  void TearDown() override {
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(fRoot, ignored)) {
      if (e.is_directory() && !e.is_symlink())
        fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(fRoot, ignored);
  }

  Outcome Query(const fs::path& prefix, uid_t uid = uid_t(-1), gid_t gid = gid_t(-1)) {
    return RunCommand({(prefix / kBinDir / "morvane-catalogue").string(), "query",
                       (prefix / kAppDir / "kadu.sdb").string(), kCountBatch},
                      fScratch, fWork, uid, gid);
  }

  // The record count of the catalogue in the build folder.
  std::string BuiltCount() {
    Outcome built = RunCommand({std::string(MORVANE_BIN_DIR) + "/morvane-catalogue", "query",
                                std::string(MORVANE_BIN_DIR) + "/kadu.sdb", kCountBatch},
                               fScratch);
    EXPECT_EQ(built.status, 0) << built.err;
    return built.out;
  }

  // The installed copy of a source file when the program is installed, the
  // source file itself otherwise.
  fs::path ProgramFile(const fs::path& installed, const fs::path& source) const {
    return kHasProgram ? fPrefix / installed : fs::path(MORVANE_SOURCE_DIR) / source;
  }

  fs::path fRoot, fPrefix, fWork, fScratch;
};

TEST_F(InstalledTree, HoldsTheProgramFolderTheLinksAndTheDesktopFiles) {
  std::vector<std::string> expected = {
      (kAppDir / "kadu.sdb").string(),
      (kAppDir / "morvane-catalogue").string(),
      LinkEntry("morvane-catalogue"),
      (kManDir / "man1" / "morvane-catalogue.1").string(),
      (kDataDir / "doc" / "morvane" / "copyright").string(),
  };
  if (fs::exists(fs::path(MORVANE_SOURCE_DIR) / "resources" / "catalogue" / "NOTICE"))
    expected.push_back((kDataDir / "doc" / "morvane" / "NOTICE").string());
  if (kHasProgram) {
    expected.push_back((kAppDir / "morvane").string());
    expected.push_back(LinkEntry("morvane"));
    expected.push_back((kDataDir / "applications" / (std::string(kAppId) + ".desktop")).string());
    expected.push_back((kDataDir / "metainfo" / (std::string(kAppId) + ".metainfo.xml")).string());
    for (const char* size : kIconSizes)
      expected.push_back((kDataDir / "icons" / "hicolor" / size / "apps" / "morvane.png").string());
    expected.push_back(
        (kDataDir / "icons" / "hicolor" / "scalable" / "apps" / "morvane.svg").string());
    expected.push_back((kManDir / "man1" / "morvane.1").string());
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListTree(fPrefix), expected);

  // The installed files are the built ones, unchanged; programs executable,
  // data not.
  std::vector<std::pair<std::string, bool>> files = {{"kadu.sdb", false},
                                                     {"morvane-catalogue", true}};
  if (kHasProgram)
    files.push_back({"morvane", true});
  for (const auto& [name, executable] : files) {
    SCOPED_TRACE(name);
    const fs::path installed = fPrefix / kAppDir / name;
    EXPECT_TRUE(Slurp(installed) == Slurp(fs::path(MORVANE_BIN_DIR) / name));
    const fs::perms p = fs::status(installed).permissions();
    EXPECT_EQ((p & fs::perms::others_exec) != fs::perms::none, executable);
    EXPECT_NE(p & fs::perms::others_read, fs::perms::none);
  }
}

TEST_F(InstalledTree, ToolAnswersThroughItsLinkFromAnotherFolderAfterTheTreeMoves) {
  // Relative links keep working when the whole tree is moved.
  const fs::path moved = fRoot / "moved";
  fs::rename(fPrefix, moved);
  Outcome r = Query(moved);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, BuiltCount());
  EXPECT_GT(std::atol(r.out.c_str()), 0);
}

TEST_F(InstalledTree, ToolReadsACatalogueTheUserCannotWrite) {
  const fs::path folder = fPrefix / kAppDir, catalogue = folder / "kadu.sdb";
  fs::permissions(catalogue, fs::perms(0444));
  fs::permissions(folder, fs::perms(0555));
  const std::vector<std::string> before = ListTree(folder);
  const std::string bytes = Slurp(catalogue);

  // As root, the check runs as another user, for whom the tree is read-only
  // whatever root may do.
  uid_t uid = uid_t(-1);
  gid_t gid = gid_t(-1);
  if (geteuid() == 0) {
    const struct passwd* nobody = getpwnam("nobody");
    uid = nobody ? nobody->pw_uid : 65534;
    gid = nobody ? nobody->pw_gid : 65534;
  }
  Outcome r = Query(fPrefix, uid, gid);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, BuiltCount());

  Outcome check =
      RunCommand({(fPrefix / kBinDir / "morvane-catalogue").string(), "check", catalogue.string()},
                 fScratch, fWork, uid, gid);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, "ok\n");

  EXPECT_EQ(ListTree(folder), before) << "nothing is left beside the catalogue";
  EXPECT_TRUE(Slurp(catalogue) == bytes);
}

TEST_F(InstalledTree, ProgramsNeedOnlySystemLibraries) {
  const fs::path ldd = FindProgram("ldd");
  if (ldd.empty())
    GTEST_SKIP() << "ldd not found (Debian package libc-bin)";
  const std::regex resolved(R"(=>\s*(\S+))");
  int checked = 0;
  for (const auto& e : fs::directory_iterator(fPrefix / kAppDir)) {
    if (!e.is_regular_file() ||
        (e.status().permissions() & fs::perms::owner_exec) == fs::perms::none)
      continue;
    SCOPED_TRACE(e.path().filename().string());
    checked++;
    Outcome r = RunCommand({ldd.string(), e.path().string()}, fScratch);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
      EXPECT_EQ(line.find("not found"), std::string::npos) << line;
      std::smatch m;
      if (!std::regex_search(line, m, resolved))
        continue;
      const std::string path = m[1];
      const bool system = path.rfind("/lib/", 0) == 0 || path.rfind("/lib64/", 0) == 0 ||
                          path.rfind("/usr/lib/", 0) == 0 || path.rfind("/usr/lib64/", 0) == 0;
      EXPECT_TRUE(system) << line;
    }
  }
  EXPECT_EQ(checked, kHasProgram ? 2 : 1);
}

TEST_F(InstalledTree, DesktopEntryIsValidAndNamesTheInstalledProgramAndIcon) {
  const std::string name = std::string(kAppId) + ".desktop";
  const fs::path entry = ProgramFile(kDataDir / "applications" / name, "resources/desktop/" + name);
  const fs::path validate = FindProgram("desktop-file-validate");
  if (validate.empty())
    GTEST_SKIP() << "desktop-file-validate not found (Debian package desktop-file-utils)";
  Outcome r = RunCommand({validate.string(), entry.string()}, fScratch);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "") << "no errors, warnings or hints";

  const std::string text = Slurp(entry);
  const std::string icon = DesktopValue(text, "Icon");
  // It takes files, so that file managers offer it under "Open With", and
  // names no type, so that it never becomes the default of one.
  const std::string command = DesktopValue(text, "Exec");
  const std::string exec = command.substr(0, command.find(' '));
  EXPECT_EQ(command, exec + " %F");
  EXPECT_EQ(text.find("MimeType="), std::string::npos);
  EXPECT_EQ(DesktopValue(text, "GenericName"), "File Extension Catalogue");
  // The icon the build draws; installed, the program on the path and the
  // icon in the theme.
  for (const char* size : {"16x16", "32x32"})
    EXPECT_TRUE(
        fs::exists(fs::path(MORVANE_ICON_DIR) / "hicolor" / size / "apps" / (icon + ".png")))
        << size << " " << icon;
  if (kHasProgram) {
    EXPECT_TRUE(fs::is_regular_file(fPrefix / kBinDir / exec)) << exec;
    for (const char* size : kIconSizes) {
      // A PNG of the size its folder names (width and height in its header).
      const std::string png =
          Slurp(fPrefix / kDataDir / "icons" / "hicolor" / size / "apps" / (icon + ".png"));
      ASSERT_GE(png.size(), 24u) << size;
      auto word = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint8_t(png[at + 3]);
      };
      const uint32_t side = uint32_t(std::stoi(size));
      EXPECT_EQ(word(16), side) << size;
      EXPECT_EQ(word(20), side) << size;
    }
  } else {
    EXPECT_EQ(exec, "morvane");
  }
}

TEST_F(InstalledTree, ManualPagesRenderCleanlyAndCoverTheToolsCommandLine) {
  const fs::path groff = FindProgram("groff");
  if (groff.empty())
    GTEST_SKIP() << "groff not found (Debian package groff-base)";
  std::map<std::string, std::string> rendered;
  const fs::path pages[] = {
      fPrefix / kManDir / "man1" / "morvane-catalogue.1",
      ProgramFile(kManDir / "man1" / "morvane.1", "doc/morvane.1"),
  };
  for (const fs::path& page : pages) {
    SCOPED_TRACE(page.filename().string());
    // Every warning on, no hyphenation, plain text.
    Outcome r = RunCommand(
        {groff.string(), "-man", "-Tutf8", "-ww", "-rHY=0", "-P-cbou", page.string()}, fScratch);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    rendered[page.filename().string()] = r.out;
  }

  // Every command, option, format and filter the tool's own help names.
  Outcome help =
      RunCommand({(fPrefix / kBinDir / "morvane-catalogue").string(), "--help"}, fScratch);
  ASSERT_EQ(help.status, 0);
  std::set<std::string> words;
  const std::regex patterns[] = {
      std::regex(R"(morvane-catalogue ([a-z]+) )"),
      std::regex(R"((--[a-z]+))"),
      std::regex(R"(\b((?:mime|data)-[a-z]+|duplicates)\b)"),
      std::regex(R"(\b(csv|tab|sql|xml|html|extension|description|mime|application|developer)\b)"),
  };
  for (const std::regex& pattern : patterns) {
    for (std::sregex_iterator m(help.out.begin(), help.out.end(), pattern), end; m != end; ++m)
      words.insert((*m)[1]);
  }
  EXPECT_GE(words.size(), 20u) << help.out;
  const std::string& manual = rendered["morvane-catalogue.1"];
  for (const std::string& word : words)
    EXPECT_NE(manual.find(word), std::string::npos) << word;
}

}  // namespace
