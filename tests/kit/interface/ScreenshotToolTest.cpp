// morvane-screenshot takes a real program's window from a private X server.
#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The shell's exit status is 0 when it finds the program. The name goes into the command as it
// stands, so it has to be a plain word.
bool HaveProgram(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Error output is merged in, so a failing tool explains itself in the test's message. The exit
// status is dropped, and a pipe that can't be opened gives an empty string.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return out;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe))
    out += buffer.data();
  pclose(pipe);
  return out;
}

}  // namespace

TEST(ScreenshotTool, SavesEachWindowOfTheProgramAsItLooksOnScreen) {
  for (const char* tool : {"Xvfb", "xdotool", "import", "convert"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("morvane-shots-" + std::to_string(getpid()));
  // A file left by an earlier process with the same id would make the checks below pass wrongly.
  std::filesystem::remove_all(folder);
  std::string output =
      Shell(std::string(MORVANE_BIN_DIR) + "/morvane-screenshot -d 2 -t 'Kit demo' " +
            folder.string() + " " + WINDOW_DEMO);
  // The window title becomes part of the file name, its space turned into an underscore.
  std::filesystem::path shot = folder / "1-Kit_demo.png";
  ASSERT_TRUE(std::filesystem::exists(shot)) << output;
  EXPECT_TRUE(std::filesystem::exists(folder / "screen.png"));
  EXPECT_EQ(Shell("identify -format '%wx%h' " + shot.string()), "200x100");
  // Cuts out a single pixel and prints it as text; eight bits per channel give the six-digit
  // colour searched for.
  std::string inside = Shell("convert " + shot.string() + " -crop 1x1+15+15 -depth 8 txt:-");
  EXPECT_NE(inside.find("#FF0000"), std::string::npos) << inside;
  std::string outside = Shell("convert " + shot.string() + " -crop 1x1+40+40 -depth 8 txt:-");
  EXPECT_NE(outside.find("#FFFFFF"), std::string::npos) << outside;
  std::filesystem::remove_all(folder);
}
