/*
 * Loads the shared MIME database's text files from a list of folders and answers from memory which
 * type a file name suggests and whether two types agree. The constructor reads every folder in the
 * order given, and DataFolders supplies the usual list with the user's folder first. Compatible
 * compares the ancestries built by Lineage, which resolves aliases through Canonical at every
 * step.
 */
#include "MimeDatabase.h"

#include <fnmatch.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Empty parts in the middle are kept, but not one after a final separator: "a::b:" gives "a", ""
// and "b". An empty line gives no parts.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator))
    parts.push_back(part);
  return parts;
}

bool IsText(const std::string& type) { return type.starts_with("text/"); }

}  // namespace

std::vector<std::string> MimeDatabase::DataFolders() {
  std::vector<std::string> folders;
  const char* home = std::getenv("XDG_DATA_HOME");
  const char* user = std::getenv("HOME");
  if (home != nullptr && *home != '\0')
    folders.push_back(std::string(home) + "/mime");
  else if (user != nullptr && *user != '\0')
    folders.push_back(std::string(user) + "/.local/share/mime");
  // An unset and an empty variable both fall back to the standard folders. Empty entries are
  // skipped, as they would otherwise turn into "/mime".
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  for (const std::string& dir :
       Split(dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share", ':')) {
    if (!dir.empty())
      folders.push_back(dir + "/mime");
  }
  return folders;
}

MimeDatabase::MimeDatabase(const std::vector<std::string>& mimeFolders) {
  for (const std::string& folder : mimeFolders)
    Read(folder);
}

// A file that cannot be opened makes its loop end at once, so a folder may lack any of the three.
// Entries add to those of the folders read before.
void MimeDatabase::Read(const std::string& folder) {
  std::ifstream globs(folder + "/globs2");
  for (std::string line; std::getline(globs, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<std::string> fields = Split(line, ':');
    if (fields.size() < 3 || fields[2].empty() || fields[2] == "__NOGLOBS__")
      continue;
    // The weight must be a number from start to end; a line such as "5x:text/plain:*.txt" is
    // passed over.
    char* end = nullptr;
    long weight = std::strtol(fields[0].c_str(), &end, 10);
    if (end == fields[0].c_str() || *end != '\0')
      continue;
    bool caseSensitive = fields.size() > 3 && fields[3].find("cs") != std::string::npos;
    fGlobs.push_back({int(weight), fields[1], fields[2], caseSensitive});
  }
  std::ifstream aliases(folder + "/aliases");
  for (std::string alias, type; aliases >> alias >> type;)
    fAliases.emplace(alias, type);
  std::ifstream subclasses(folder + "/subclasses");
  for (std::string type, parent; subclasses >> type >> parent;)
    fParents.emplace(type, parent);
}

std::string MimeDatabase::TypeOfName(std::string_view name) const {
  const std::string leaf(name);
  const Glob* best = nullptr;
  for (const Glob& glob : fGlobs) {
    int flags = glob.caseSensitive ? 0 : FNM_CASEFOLD;
    if (fnmatch(glob.pattern.c_str(), leaf.c_str(), flags) != 0)
      continue;
    // The higher weight wins, then the longer pattern: at equal weight *.tar.gz beats *.gz for
    // a.tar.gz. On a full tie the earlier entry stays, so the order of the folders matters.
    if (best == nullptr || glob.weight > best->weight ||
        (glob.weight == best->weight && glob.pattern.size() > best->pattern.size()))
      best = &glob;
  }
  return best != nullptr ? best->type : "";
}

std::string MimeDatabase::Canonical(const std::string& type) const {
  auto alias = fAliases.find(type);
  return alias != fAliases.end() ? alias->second : type;
}

// Returns the type itself, in canonical form, followed by its ancestors, nearest first.
std::vector<std::string> MimeDatabase::Lineage(const std::string& type) const {
  std::vector<std::string> lineage{Canonical(type)};
  // The list grows while it is walked, so it is indexed rather than iterated. Adding only types
  // not yet present makes the walk end even if the parents form a loop.
  for (size_t i = 0; i < lineage.size(); i++) {
    std::vector<std::string> parents;
    auto [from, to] = fParents.equal_range(lineage[i]);
    for (auto it = from; it != to; ++it)
      parents.push_back(Canonical(it->second));
    if (IsText(lineage[i]))
      parents.push_back("text/plain");
    for (const std::string& parent : parents) {
      if (std::find(lineage.begin(), lineage.end(), parent) == lineage.end())
        lineage.push_back(parent);
    }
  }
  return lineage;
}

// Types agree if both descend from text/plain or if one is an ancestor of the other. Sharing some
// other ancestor is not enough: two formats that are both kinds of application/zip still disagree.
bool MimeDatabase::Compatible(const std::string& named, const std::string& content) const {
  std::vector<std::string> namedLineage = Lineage(named);
  std::vector<std::string> contentLineage = Lineage(content);
  auto has = [](const std::vector<std::string>& lineage, const std::string& type) {
    return std::find(lineage.begin(), lineage.end(), type) != lineage.end();
  };
  bool bothText = has(namedLineage, "text/plain") && has(contentLineage, "text/plain");
  return bothText || has(namedLineage, contentLineage.front()) ||
         has(contentLineage, namedLineage.front());
}
