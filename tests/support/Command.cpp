/*
 * Runs shell commands for the tests and hands back their output or status, reading through a pipe
 * to the end before the command is waited for.
 */
#include "Command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>

bool HaveProgram(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe)
    return out;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe))
    out += buffer.data();
  pclose(pipe);
  return out;
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr)
    return result;
  std::array<char, 4096> buffer;
  size_t n;
  // Appends by count, so NUL bytes in the output survive.
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), n);
  int status = pclose(pipe);
  // A command ended by a signal has no exit status and reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
