// A fresh folder for one test, removed with everything in it afterwards.
#ifndef MORVANE_TESTS_SUPPORT_TEMPDIR_H
#define MORVANE_TESTS_SUPPORT_TEMPDIR_H

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
 public:
  explicit TempDir(const char* base = nullptr) {
    std::string pattern =
        std::string(base ? base : std::filesystem::temp_directory_path().c_str()) +
        "/morvane-test.XXXXXX";
    char* made = mkdtemp(pattern.data());
    if (made != nullptr) {
      char real[PATH_MAX];
      // Symbolic links are resolved so that the path matches what a program reports for its own
      // files. If mkdtemp fails, fPath stays empty.
      fPath = realpath(made, real) ? real : made;
    }
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!fPath.empty())
      std::filesystem::remove_all(fPath, ignored);
  }
  const std::string& Path() const { return fPath; }
  std::string operator/(const std::string& leaf) const { return fPath + "/" + leaf; }

  // Does not create folders: those in leaf must exist already.
  void WriteFile(const std::string& leaf, const std::string& bytes) const {
    std::ofstream(fPath + "/" + leaf, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as "", which ScratchDesktop::Opened relies on.
  std::string ReadFile(const std::string& leaf) const {
    std::ifstream in(fPath + "/" + leaf, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string fPath;
};

#endif
