// Runs an SQL script on an SQLite 3 connection statement by statement, and
// names the script's line in an error ("name:12: near "VALUS": syntax error").
#ifndef MORVANE_TOOLS_CATALOGUE_SCRIPTRUNNER_H
#define MORVANE_TOOLS_CATALOGUE_SCRIPTRUNNER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

class ScriptRunner {
 public:
  // progress is called after each statement with (bytes done, bytes in all).
  using Progress = std::function<void(uint64_t, uint64_t)>;

  ScriptRunner(std::string name, std::string text);

  // Runs every statement. Statements that would reach other files (ATTACH,
  // VACUUM INTO) are refused, since a script must only fill this database.
  bool Run(sqlite3* db, std::string* error, const Progress& progress = nullptr);

 private:
  int LineAt(size_t offset) const;
  size_t SkipSpaceAndComments(size_t at) const;

  std::string fName;
  std::string fText;
  std::vector<size_t> fLineStarts;  // offset of the first byte of every line
};

#endif
