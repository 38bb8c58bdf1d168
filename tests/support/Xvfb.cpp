/*
 * Starts a private X server and drives it by polling xdotool through Shell. The constructor forks
 * Xvfb, reads the chosen display number from a pipe and exports it as DISPLAY, which the shells
 * behind the window helpers inherit. An Xvfb therefore has to exist before the helpers are to
 * reach its screen. RunInChild also forks and uses a pipe, to bring a scenario's failures back as
 * text.
 */
#include "Xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
    text.pop_back();
  return text;
}

std::string WindowNamed(const std::string& title, int timeoutMs) {
  for (int waited = 0;; waited += 100) {
    std::string id = Trimmed(Shell("xdotool search --name '^" + title + "$' | head -n 1"));
    if (!id.empty() || waited >= timeoutMs)
      return id;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool WindowGone(const std::string& title, int timeoutMs) {
  for (int waited = 0;; waited += 100) {
    if (Trimmed(Shell("xdotool search --name '^" + title + "$'")).empty())
      return true;
    if (waited >= timeoutMs)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool GetsFocus(const std::string& id) {
  for (int i = 0; i < 100; i++) {
    if (Trimmed(Shell("xdotool getwindowfocus")) == id)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::string RunInChild(std::string (*scenario)()) {
  int fds[2];
  if (pipe(fds) != 0)
    return "no pipe for the child process\n";
  pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return "the child process could not be started\n";
  }
  if (child == 0) {
    close(fds[0]);
    std::string failures = scenario();
    ssize_t written = write(fds[1], failures.data(), failures.size());
    // _exit skips the exit handlers and static destructors that the child inherited from the test
    // process.
    _exit(written == static_cast<ssize_t>(failures.size()) ? 0 : 1);
  }
  // While the parent holds a write end open, the read loop below would not see the end of the
  // pipe.
  close(fds[1]);
  std::string failures;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
    failures.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after reading: a child with more text than the pipe holds would block in write
  // and not end.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    failures += "the window process failed\n";
  return failures;
}

Xvfb::Xvfb() {
  int fds[2];
  if (pipe(fds) != 0)
    return;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (!freopen("/dev/null", "w", stderr))
      _exit(127);
    std::string fd = std::to_string(fds[1]);
    // -noreset: a server resets when its last client leaves, and refuses
    // connections meanwhile; the readiness probe below is such a client.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", "1024x768x24",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return;
  }
  // Stored before the server has answered, so that the destructor also stops one that did not
  // become ready.
  fPid = pid;
  std::string number;
  char c;
  // If Xvfb cannot be started, the pipe closes without a digit and number stays empty, leaving
  // fReady false.
  while (read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  if (number.empty())
    return;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  for (int i = 0; i < 100 && !fReady; i++) {
    fReady = !Shell("xdotool getdisplaygeometry").empty();
    if (!fReady)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

Xvfb::~Xvfb() {
  if (fPid > 0) {
    kill(fPid, SIGTERM);
    waitpid(fPid, nullptr, 0);
  }
}
