// morvane-catalogue query: runs a batch through the library's sqlite_exec.
#include "JsonText.h"
#include "SubCommand.h"
#include "TerminalText.h"

#include "Catalogue.h"
#include "CatalogueOpener.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Output {
  bool json = false;
  std::string line;
};

bool PrintRow(Output& o, int count, char** values) {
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
  return true;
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
  // Any database: a query may ask of other tables than the catalogue's.
  const CatalogueError opened = OpenCheckedCatalogueFile(path.c_str(), CatalogueShape::kDatabase);
  if (opened.Failed()) {
    PrintError("cannot open " + path + ": " + opened.Text());
    return ExitStatus(opened);
  }
  RowsTo print([&output](int count, char** values) { return PrintRow(output, count, values); });
  const CatalogueError error = RunBatch(rest[1].c_str(), &print);
  std::fflush(stdout);
  // The closing error of the program's own batches is told too, but is no
  // failure.
  if (error.Code() != SQLITE_OK) {
    const std::string line = TerminalText(error.Text()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  CloseCatalogueFile();
  return ExitStatus(error);
}
