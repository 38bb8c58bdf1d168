// A private X server for the tests that use a real display, and the shell
// helpers they drive it with.
#ifndef MORVANE_TESTS_SUPPORT_XVFB_H
#define MORVANE_TESTS_SUPPORT_XVFB_H

#include <sys/types.h>
#include <string>

#include "Command.h"

// The text without its trailing line feeds and spaces.
std::string Trimmed(std::string text);

// The id of the first X window whose title is exactly title, waiting up to
// timeoutMs for it; "" when none appeared.
std::string WindowNamed(const std::string& title, int timeoutMs = 20000);

// Waits up to timeoutMs until no X window has exactly this title.
bool WindowGone(const std::string& title, int timeoutMs = 10000);

// Waits up to five seconds for the X window to have the keyboard focus.
bool GetsFocus(const std::string& id);

// Runs scenario in a child process, which ends before the X server stops, and
// returns what it reported: its failures, one a line, "" when all went well. A
// child that does not end normally adds a line saying so.
std::string RunInChild(std::string (*scenario)());

// Starts Xvfb on a display number it picks itself, with a 1024 x 768 screen,
// points DISPLAY at it and waits until it answers; stops it when destroyed.
class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool Ready() const { return fReady; }

 private:
  pid_t fPid = 0;
  bool fReady = false;
};

#endif
