// Running programs from tests.
#ifndef MORVANE_TESTS_SUPPORT_COMMAND_H
#define MORVANE_TESTS_SUPPORT_COMMAND_H

#include <string>

// Whether a program is on the PATH.
bool HaveProgram(const char* name);

// Runs a shell command (with the current DISPLAY) and returns its standard
// output; its standard error is discarded.
std::string Shell(const std::string& command);

struct CommandResult {
  int status = -1;     // the exit status; -1 when the command did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs a shell command and collects its exit status and all its output.
CommandResult RunCommand(const std::string& command);

#endif
