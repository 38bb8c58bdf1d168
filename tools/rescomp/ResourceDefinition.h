// Reads a resource definition file (the syntax is described at the top of
// ResourceDefinition.cpp and in the tool's --help) into resource items.
#ifndef TOOLS_RESCOMP_RESOURCEDEFINITION_H
#define TOOLS_RESCOMP_RESOURCEDEFINITION_H

#include <string>
#include <vector>

#include "ResourceData.h"

class ResourceDefinition {
 public:
  // `fileName` names the definition in error messages; files named inside
  // it are found relative to `baseDir`.
  bool Parse(const std::string& text, const std::string& fileName, const std::string& baseDir);
  bool ParseFile(const std::string& path);

  const std::vector<kit_storage::ResourceItem>& Items() const { return fItems; }
  // "FILE:LINE: what is wrong" for the first error found.
  const std::string& Error() const { return fError; }

 private:
  std::vector<kit_storage::ResourceItem> fItems;
  std::string fError;
};

// The archive of a square B_CMAP8 bitmap of `side` pixels (rows top first,
// one palette index each), as a flattened message; empty on failure.
std::vector<uint8> ArchiveBitmap(const std::vector<uint8>& pixels, int side);
// The archive of a B_RGBA32 bitmap of a PNG file's pixels; empty, with the
// reason in `error`, when the file cannot be read as a PNG picture of at most
// 1024 x 1024 pixels.
std::vector<uint8> ArchivePng(const std::string& path, std::string* error);

#endif
