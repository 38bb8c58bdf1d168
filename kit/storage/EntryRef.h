// A reference to an entry of the file system. On Linux the kit keeps the
// entry's absolute path: the entry need not exist (a file about to be saved).
#ifndef KIT_STORAGE_ENTRYREF_H
#define KIT_STORAGE_ENTRYREF_H

#include <string>

struct entry_ref {
  entry_ref() = default;
  explicit entry_ref(std::string absolutePath) : path(std::move(absolutePath)) {}

  // The leaf name ("" for an unset reference).
  std::string Name() const {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  bool IsSet() const { return !path.empty(); }
  bool operator==(const entry_ref& o) const { return path == o.path; }
  bool operator!=(const entry_ref& o) const { return path != o.path; }

  std::string path;
};

#endif
