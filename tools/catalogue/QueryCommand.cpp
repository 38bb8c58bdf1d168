// morvane-catalogue query: runs a batch through the library's sqlite_exec.
#include "JsonText.h"
#include "SubCommand.h"
#include "TerminalText.h"

#include "CatalogueBatches.h"
#include "sqlite.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Output {
  bool json = false;
  std::string line;
};

int PrintRow(void* context, int count, char** values, char**) {
  Output& o = *static_cast<Output*>(context);
  o.line.clear();
  if (o.json)
    o.line += '[';
  for (int i = 0; i < count; i++) {
    if (i > 0)
      o.line += o.json ? "," : "|";
    if (o.json) {
      if (values[i]) {
        o.line += '"';
        AppendJsonText(o.line, values[i]);
        o.line += '"';
      } else {
        o.line += "null";
      }
    } else if (values[i]) {
      AppendTerminalText(o.line, values[i]);
    }
  }
  if (o.json)
    o.line += ']';
  o.line += '\n';
  std::fwrite(o.line.data(), 1, o.line.size(), stdout);
  return 0;
}

}  // namespace

int RunQuery(const std::vector<std::string>& args) {
  Output output;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == "--json")
      output.json = true;
    else
      rest.push_back(a);
  }
  if (rest.size() != 2) {
    PrintError("usage: morvane-catalogue query [--json] DB.sdb BATCH");
    return kUsageError;
  }
  const std::string& path = rest[0];
  // The library creates a missing file; a query must not.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    PrintError("cannot open " + path + ": " + std::strerror(errno));
    return 1;
  }
  char* error = nullptr;
  sqlite* db = sqlite_open(path.c_str(), 0, &error);
  if (!db) {
    PrintError("cannot open " + path + ": " + (error ? error : "unknown error"));
    sqlite_freemem(error);
    return 1;
  }
  sqlite_freemem(error);
  error = nullptr;
  sqlite_exec(db, rest[1].c_str(), PrintRow, &output, &error);
  std::fflush(stdout);
  if (error) {
    const std::string line = TerminalText(error) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  // The closing error of the program's own batches is no failure.
  const bool failed = BatchFailed(error);
  sqlite_freemem(error);
  sqlite_close(db);
  return failed ? 1 : 0;
}
