// What Morvane tells of a file: the catalogue's records for the extension its
// name ends in, the types its name and its content have in this machine's
// shared MIME database and whether they disagree, and the type's description
// and the applications installed for it. morvane-catalogue lookup prints it;
// the window's "What is NAME?" dialog shows it. No window.
//
// The content is read twice, without the name: by the database's magic on
// the file's first bytes, and by libmagic, whose types are taken in the
// database's names; libmagic's replaces the other where it says more (is a
// kind of it). A version-2 catalogue is known by its header even where the
// database lacks the type.
//
// What the name means is its type in the database, and the types and kinds
// of data of the catalogue's records for its extension (".mts" is an MPEG
// stream, and a TypeScript module). A reading contradicts a meaning only
// when it gives a type of its own (not empty, not only text or data),
// neither type is a kind of the other and they are not both text. Name and
// content disagree when the name has a type and every reading contradicts
// every meaning, unless the name means text and the bytes are text; a name
// without an extension is never contradicted.
#ifndef MORVANE_CATALOGUE_FILELOOKUP_H
#define MORVANE_CATALOGUE_FILELOOKUP_H

#include <map>
#include <string>
#include <vector>

#include "CatalogueError.h"
#include "ContentTypes.h"
#include "ExtensionRecord.h"

struct FileFacts {
  std::string path;
  std::string name;   // the leaf name
  std::string error;  // why the file could not be read; nothing below is set then
  // The library's error when the catalogue could not be searched; there are
  // no records then.
  CatalogueError searched;
  bool hasExtension = false;  // "Makefile" and ".bashrc" have none
  std::vector<ExtensionRecord> records;
  std::string nameType;     // "" when no glob of the database matches the name
  std::string contentType;  // never ""
  bool disagree = false;
  // The file's: the name's, else that of the first record the database knows,
  // else the content's.
  std::string type;
  std::string description;
  std::vector<kit_storage::TypeApplication> applications;

  // "the name says A, the content is B", when they disagree.
  std::string Disagreement() const;
};

class FileLookup {
 public:
  FileLookup();
  ~FileLookup();
  FileLookup(const FileLookup&) = delete;
  FileLookup& operator=(const FileLookup&) = delete;

  // Reads at most the file's first bytes, and only of a regular file (a FIFO
  // or a device could block or never end). The catalogue (db) must be open.
  FileFacts Look(const std::string& path);

 private:
  // Sets the content's type and whether the name disagrees with it.
  void ReadContent(const unsigned char* head, size_t size, FileFacts& facts);

  void* fMagic = nullptr;  // libmagic's, null when it cannot be loaded
  // Per type: its description and its applications, asked once.
  std::map<std::string, std::pair<std::string, std::vector<kit_storage::TypeApplication>>> fTypes;
};

#endif
