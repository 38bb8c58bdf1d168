// The MIME types this machine's shared-mime-info gives file names, read from
// its generated files in each data folder's mime/ (XDG_DATA_HOME, then
// XDG_DATA_DIRS):
//
//   globs2       "weight:type:pattern[:flags]" per line, "#" comments; the flag
//                "cs" makes the pattern case-sensitive
//   aliases      "alias type" per line
//   subclasses   "type parent" per line
//
// A name's type is that of the matching pattern with the highest weight, the
// longest pattern among equal weights.
#ifndef MORVANE_TOOLS_CATALOGUE_MIMEDATABASE_H
#define MORVANE_TOOLS_CATALOGUE_MIMEDATABASE_H

#include <map>
#include <string>
#include <string_view>
#include <vector>

class MimeDatabase {
 public:
  // Reads the files of the folders given, or of the XDG data folders.
  explicit MimeDatabase(const std::vector<std::string>& mimeFolders = DataFolders());
  static std::vector<std::string> DataFolders();

  bool IsEmpty() const { return fGlobs.empty(); }

  // The type for the leaf name, "" when no pattern matches.
  std::string TypeOfName(std::string_view name) const;

  // Whether content of type `content` may rightly carry a name of type
  // `named`: the same type (aliases resolved), one a kind of the other, or
  // both text.
  bool Compatible(const std::string& named, const std::string& content) const;

 private:
  struct Glob {
    int weight;
    std::string type;
    std::string pattern;
    bool caseSensitive;
  };

  void Read(const std::string& folder);
  std::string Canonical(const std::string& type) const;
  // The type and every type it is a kind of, text/plain for every text/*.
  std::vector<std::string> Lineage(const std::string& type) const;

  std::vector<Glob> fGlobs;
  std::map<std::string, std::string> fAliases;
  std::multimap<std::string, std::string> fParents;
};

#endif
