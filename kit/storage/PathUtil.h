// Path helpers shared by the storage classes. Every path here is a plain
// string; "absolute" means it begins with a slash.
#ifndef KIT_STORAGE_PATHUTIL_H
#define KIT_STORAGE_PATHUTIL_H

#include <string>

#include "SupportDefs.h"

namespace kit_storage {

// `path` with a relative path made absolute against the working directory
// and trailing slashes removed (the root stays "/"). Nothing is looked up.
status_t AbsolutePath(const std::string& path, std::string* out);

// `dir` and `leaf` joined with exactly one slash, trailing slashes removed.
std::string JoinPath(const std::string& dir, const std::string& leaf);

// The canonical form of an absolute path: "." and ".." resolved, repeated
// slashes folded, and every link in the folders leading to the last
// component followed. The folders must exist; the last component need not,
// and is kept as named (a link there stays a link).
status_t NormalizePath(const std::string& absolute, std::string* out);

// The part after the last slash ("" for the root).
std::string LeafOf(const std::string& path);
// The part before the last slash ("/" for a child of the root, "" for the root).
std::string ParentOf(const std::string& path);

}  // namespace kit_storage

#endif
