// The program's start: time from starting the real executable to its first
// presented frame of the main window, with the shipped catalogue (at scale 1
// and at scale 2) and with a generated 100,000-record one, against starting a
// program that does nothing (/bin/true, to its exit) in the same run. Then one field search through
// the main window on the large catalogue, against the same batch run straight through sqlite_exec
// with a row handler that only copies the texts.
//
// The program runs on the in-memory display with MORVANE_SCREENSHOTS set: its
// first present writes the window's PNG, whose appearance marks the frame.
// With an X display (DISPLAY set, Xvfb will do), the program also starts on
// it through SDL2, against a bare SDL2 window of the same size
// (bench-bare-window): each counts until its window shows the window grey.
// With dbus-daemon and the accessibility bus of at-spi2-core installed, the
// first frame is timed once more on a private session bus, where the program
// connects to the accessibility bus, against runs without any bus, in pairs.
// Run by hand: bench/app/bench-program-start
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "CatalogueBatches.h"
#include "CatalogueOpener.h"
#include "GreyWindow.h"
#include "ListView.h"
#include "MainWindow.h"
#include "Message.h"
#include "TextControl.h"
#include "WindowTesting.h"
#include "Writer.h"
#include "sqlite.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRecords = 100000;
constexpr int kRuns = 5;
constexpr int kBusPairs = 20;

bool WriteCatalogue(const std::string& path) {
  static const char* kinds[] = {"image", "audio", "video", "text", "archive", "font"};
  const char create[] =
      "CREATE TABLE FILE_EXTENSIONS (EXTENSION VARCHAR(10), DESCRIPTION VARCHAR(230), MIME_TYPE "
      "VARCHAR(254), DATA_TYPE VARCHAR(2), APPLICATION VARCHAR(100), DEVELOPER VARCHAR(100), "
      "WEBSITE VARCHAR(230))";
  sqlite2::Writer writer;
  std::string error;
  bool ok =
      writer.AddTable("FILE_EXTENSIONS", create, 7, &error) &&
      writer.AddIndex("IDX_EXTENSION", "FILE_EXTENSIONS",
                      "CREATE INDEX IDX_EXTENSION ON FILE_EXTENSIONS (EXTENSION)", {0}, &error);
  for (int i = 0; ok && i < kRecords; ++i) {
    const char* kind = kinds[i % 6];
    std::string texts[7] = {
        "x" + std::to_string((i * 7919) % 99991),
        std::string("Generated ") + kind + " format number " + std::to_string(i),
        std::string(kind) + "/x-generated-" + std::to_string(i),
        i % 6 == 3 ? "T" : "B",
        i % 4 ? "Viewer" : "",
        i % 3 ? "Example Software" : "",
        "www.example.org/formats"};
    std::vector<sqlite2::Writer::Value> values(texts, texts + 7);
    ok = writer.AddRow("FILE_EXTENSIONS", values, &error);
  }
  ok = ok && writer.WriteFile(path, &error);
  if (!ok)
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
  return ok;
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Variables for the child: a value, or null to unset it.
using Environment = std::vector<std::pair<const char*, const char*>>;

// Starts `program` with the memory display at the scale and waits for its
// first PNG.
double StartToFirstFrame(const std::string& program, const std::string& shots,
                         const char* scale = "1", const Environment& environment = {}) {
  fs::remove_all(shots);
  fs::create_directories(shots);
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setenv("MORVANE_DISPLAY", "memory", 1);
    setenv("MORVANE_SCREENSHOTS", shots.c_str(), 1);
    setenv("MORVANE_SCALE", scale, 1);
    setenv("MORVANE_SCREEN", "2560x1600", 1);
    for (const auto& [name, value] : environment) {
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  double elapsed = -1;
  while (Clock::now() - start < std::chrono::seconds(60)) {
    bool found = false;
    for (const auto& entry : fs::directory_iterator(shots))
      if (entry.path().extension() == ".png" && entry.file_size() > 0)
        found = true;
    if (found) {
      elapsed = Milliseconds(Clock::now() - start);
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "%s ended before its first frame\n", program.c_str());
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return elapsed;
}

double StartToExit(const char* program) {
  Clock::time_point start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  waitpid(pid, nullptr, 0);
  return Milliseconds(Clock::now() - start);
}

// A folder with a copy of the program and `catalogue` beside it.
std::string Installed(const fs::path& folder, const fs::path& catalogue) {
  fs::create_directories(folder);
  fs::copy_file(fs::path(MORVANE_BIN_DIR) / "morvane", folder / "morvane",
                fs::copy_options::overwrite_existing);
  fs::copy_file(catalogue, folder / "kadu.sdb", fs::copy_options::overwrite_existing);
  return (folder / "morvane").string();
}

// A private session bus (dbus-daemon) for the runs with the accessibility
// bus; its address, or "" when it cannot start. Its process goes in *pid.
std::string StartSessionBus(pid_t* pid) {
  if (access("/usr/libexec/at-spi-bus-launcher", X_OK) != 0)
    return "";
  int out[2];
  if (pipe(out) != 0)
    return "";
  *pid = fork();
  if (*pid == 0) {
    close(out[0]);
    // What the bus and the services it starts say is not the benchmark's.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    std::string fd = "--print-address=" + std::to_string(out[1]);
    execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", fd.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string address;
  std::array<char, 256> buffer;
  ssize_t n;
  while (address.find('\n') == std::string::npos &&
         (n = read(out[0], buffer.data(), buffer.size())) > 0)
    address.append(buffer.data(), static_cast<size_t>(n));
  close(out[0]);
  if (address.empty()) {
    waitpid(*pid, nullptr, 0);
    return "";
  }
  return address.substr(0, address.find('\n'));
}

int CopyRow(void* sink, int columns, char** values, char**) {
  auto* rows = static_cast<std::vector<std::string>*>(sink);
  for (int i = 0; i < columns; ++i)
    rows->emplace_back(values[i] ? values[i] : "");
  return 0;
}

}  // namespace

int main() {
  fs::path work = fs::temp_directory_path() / ("morvane-bench-start-" + std::to_string(getpid()));
  fs::create_directories(work);
  const fs::path large = work / "large.sdb";
  if (!WriteCatalogue(large.string()))
    return 1;

  std::string shipped = Installed(work / "shipped", fs::path(MORVANE_BIN_DIR) / "kadu.sdb");
  std::string big = Installed(work / "large", large);

  std::vector<double> reference, withShipped, atScale2, withLarge;
  for (int run = 0; run < kRuns; ++run) {
    reference.push_back(StartToExit("/bin/true"));
    withShipped.push_back(StartToFirstFrame(shipped, (work / "shots-shipped").string()));
    atScale2.push_back(StartToFirstFrame(shipped, (work / "shots-scale2").string(), "2"));
    withLarge.push_back(StartToFirstFrame(big, (work / "shots-large").string()));
  }
  double ref = Median(reference);
  std::printf("median of %d runs, process start to first presented frame:\n", kRuns);
  std::printf("  /bin/true to exit (reference):     %8.2f ms\n", ref);
  std::printf("  shipped catalogue:                 %8.2f ms  (%.1f x reference)\n",
              Median(withShipped), Median(withShipped) / ref);
  std::printf("  shipped catalogue at scale 2:      %8.2f ms  (%.1f x reference, %.2f x scale 1)\n",
              Median(atScale2), Median(atScale2) / ref, Median(atScale2) / Median(withShipped));
  std::printf("  %d-record catalogue:           %8.2f ms  (%.1f x reference, %.2f x shipped)\n",
              kRecords, Median(withLarge), Median(withLarge) / ref,
              Median(withLarge) / Median(withShipped));

  pid_t bus = -1;
  std::string address = StartSessionBus(&bus);
  if (!address.empty()) {
    const Environment noBus = {{"DBUS_SESSION_BUS_ADDRESS", nullptr}, {"NO_AT_BRIDGE", "1"}};
    const Environment withBus = {{"DBUS_SESSION_BUS_ADDRESS", address.c_str()},
                                 {"NO_AT_BRIDGE", nullptr}};
    const std::string shots = (work / "shots-bus").string();
    StartToFirstFrame(shipped, shots, "1", withBus);  // the accessibility bus starts
    // In pairs, each starting the other way round from the one before.
    std::vector<double> without, with;
    for (int run = 0; run < kBusPairs; ++run) {
      for (int half = 0; half < 2; ++half) {
        if ((run + half) % 2 == 0)
          without.push_back(StartToFirstFrame(shipped, shots, "1", noBus));
        else
          with.push_back(StartToFirstFrame(shipped, shots, "1", withBus));
      }
    }
    kill(bus, SIGTERM);
    waitpid(bus, nullptr, 0);
    std::printf("median of %d pairs, process start to first frame, shipped catalogue:\n",
                kBusPairs);
    std::printf("  without a session bus (reference): %8.2f ms\n", Median(without));
    std::printf("  on the accessibility bus:          %8.2f ms  (%.2f x reference)\n", Median(with),
                Median(with) / Median(without));
  } else {
    std::printf("no dbus-daemon or at-spi2-core: the start on the accessibility bus is left out\n");
  }

  if (Display* display = std::getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr) {
    std::vector<double> bare, onScreen;
    for (int run = 0; run < kRuns; ++run) {
      bare.push_back(StartToGreyWindow(display, MORVANE_BARE_WINDOW, "Bare SDL2 window"));
      onScreen.push_back(StartToGreyWindow(display, shipped, "Morvane"));
    }
    XCloseDisplay(display);
    std::printf("median of %d runs on the X display, process start to the window shown:\n", kRuns);
    std::printf("  bare SDL2 window (reference):      %8.2f ms\n", Median(bare));
    std::printf("  shipped catalogue:                 %8.2f ms  (%.2f x reference)\n",
                Median(onScreen), Median(onScreen) / Median(bare));
  } else {
    std::printf("no X display (DISPLAY unset): the start against a bare SDL2 window is left out\n");
  }

  // One search in-process: description contains "image", a sixth of the rows.
  kit::testing::UseMemoryDisplay();
  fs::copy_file(large, work / "kadu.sdb", fs::copy_options::overwrite_existing);
  SetCatalogueDirectoryForTesting(work.c_str());
  auto* app = new BApplication("application/x-vnd.morvane-bench-start");
  auto* window = new MainWindow();
  kit::testing::ShowAndWait(window);
  BMessage field('FDes');
  window->PostMessage(&field);
  kit::testing::WaitForIdle(60000);
  window->Lock();
  window->FindText->SetText("image");
  window->Unlock();
  std::vector<double> searches;
  int32 found = 0;
  for (int run = 0; run < kRuns; ++run) {
    Clock::time_point start = Clock::now();
    BMessage find('Find');
    window->PostMessage(&find);
    kit::testing::WaitForIdle(60000);
    searches.push_back(Milliseconds(Clock::now() - start));
  }
  window->Lock();
  found = window->SearchResults->CountItems();
  window->Quit();
  kit::testing::WaitForIdle();

  const std::string batch = FindBatch(SearchField::kDescription, "image");
  char* error = nullptr;
  sqlite* straight = sqlite_open((work / "kadu.sdb").c_str(), 0, &error);
  sqlite_freemem(error);
  std::vector<double> straightRuns;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<std::string> rows;
    rows.reserve(7 * 20000);
    Clock::time_point start = Clock::now();
    sqlite_exec(straight, batch.c_str(), CopyRow, &rows, &error);
    sqlite_freemem(error);
    error = nullptr;
    straightRuns.push_back(Milliseconds(Clock::now() - start));
  }
  sqlite_close(straight);
  std::printf("one field search on the %d-record catalogue (%d rows found), median of %d:\n",
              kRecords, found, kRuns);
  std::printf("  straight sqlite_exec (reference):  %8.2f ms\n", Median(straightRuns));
  std::printf("  through the main window:           %8.2f ms  (%.2f x reference)\n",
              Median(searches), Median(searches) / Median(straightRuns));

  delete app;
  SetCatalogueDirectoryForTesting(nullptr);
  fs::remove_all(work);
  return 0;
}
