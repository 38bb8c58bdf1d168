// Runs a command and prints its peak resident set in KiB on standard error.
// A small parent of its own, so that the figure does not start from the size
// of whatever started it (a child's peak begins at its parent's at the fork).
// Usage: bench-peak COMMAND [ARG ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COMMAND [ARG ...]\n", argv[0]);
    return 2;
  }
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child)
    return 1;
  std::fprintf(stderr, "peak %ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
