/*
 * Prints build progress on stderr at a limited rate: silent for the first second after fStart,
 * then at most every 0.2 seconds on a terminal, where one line is overwritten until Finish ends
 * it, or every 2 seconds elsewhere, as separate lines.
 */
#include "BuildProgress.h"

#include <unistd.h>
#include <cstdio>

BuildProgress::BuildProgress() : fTerminal(isatty(STDERR_FILENO) == 1) {}

void BuildProgress::Show(const char* phase, uint64_t done, uint64_t total) {
  const Clock::time_point now = Clock::now();
  if (now - fStart < std::chrono::seconds(1))
    return;
  const auto every = fTerminal ? std::chrono::milliseconds(200) : std::chrono::milliseconds(2000);
  if (fShown && now - fLast < every)
    return;
  fLast = now;
  fShown = true;
  // A total of 0 counts as finished, which also avoids dividing by it.
  unsigned percent = total == 0 ? 100 : unsigned(done * 100 / total);
  if (percent > 100)
    percent = 100;
  if (fTerminal) {
    std::fprintf(stderr, "\rmorvane-catalogue: %s %3u%%   ", phase, percent);
    fLineOpen = true;
  } else {
    std::fprintf(stderr, "morvane-catalogue: %s %u%%\n", phase, percent);
  }
  std::fflush(stderr);
}

void BuildProgress::Finish() {
  if (fLineOpen) {
    std::fprintf(stderr, "\n");
    fLineOpen = false;
  }
}
