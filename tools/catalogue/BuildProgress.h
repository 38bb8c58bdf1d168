// Progress of a build on standard error, shown only once the build has taken
// more than a second: one line updated in place on a terminal, otherwise a
// line now and then.
#ifndef MORVANE_TOOLS_CATALOGUE_BUILDPROGRESS_H
#define MORVANE_TOOLS_CATALOGUE_BUILDPROGRESS_H

#include <chrono>
#include <cstdint>

class BuildProgress {
 public:
  BuildProgress();
  ~BuildProgress() { Finish(); }

  void Show(const char* phase, uint64_t done, uint64_t total);
  // Ends the progress line, if one was shown.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point fStart = Clock::now();
  Clock::time_point fLast{};
  bool fTerminal = false;
  bool fShown = false;
  bool fLineOpen = false;
};

#endif
