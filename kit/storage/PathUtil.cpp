/*
 * Most of the work here is on the text alone; AbsolutePath asks the system for the working
 * directory when given a relative path, and NormalizePath has it resolve the folders. Both build
 * on JoinPath, which also trims trailing slashes, and both write their result only on success.
 */
#include "PathUtil.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace kit_storage {

static std::string StripTrailingSlashes(std::string path) {
  // Stopping at one character keeps the root: "///" becomes "/", and "/a//" becomes "/a".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

status_t AbsolutePath(const std::string& path, std::string* out) {
  if (path.empty())
    return B_BAD_VALUE;
  if (path.front() == '/') {
    *out = StripTrailingSlashes(path);
    return B_OK;
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr)
    return StatusFromErrno(errno);
  *out = JoinPath(cwd, path);
  return B_OK;
}

std::string JoinPath(const std::string& dir, const std::string& leaf) {
  std::string base = StripTrailingSlashes(dir);
  size_t start = 0;
  while (start < leaf.size() && leaf[start] == '/')
    start++;
  std::string rest = StripTrailingSlashes(leaf.substr(start));
  if (rest.empty() || rest == "/")
    return base;
  // A root base already ends in a slash, so "/" and "b" give "/b" rather than "//b".
  if (base.empty() || base.back() != '/')
    base += '/';
  return base + rest;
}

std::string LeafOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(const std::string& path) {
  if (path == "/" || path.empty())
    return "";
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

status_t NormalizePath(const std::string& absolute, std::string* out) {
  if (absolute.empty() || absolute.front() != '/')
    return B_BAD_VALUE;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < absolute.size()) {
    size_t j = absolute.find('/', i);
    if (j == std::string::npos)
      j = absolute.size();
    std::string part = absolute.substr(i, j - i);
    // ".." is kept for realpath, because after a link it means the parent of the link's target,
    // which the text alone cannot tell.
    if (!part.empty() && part != ".")
      parts.push_back(part);
    i = j + 1;
  }
  if (parts.empty()) {
    out->assign(1, '/');
    return B_OK;
  }
  std::string folders = "/";
  // The last component is left out, since it may not exist and must not be followed if it is a
  // link.
  for (size_t k = 0; k + 1 < parts.size(); k++)
    folders = JoinPath(folders, parts[k]);
  char resolved[PATH_MAX];
  if (realpath(folders.c_str(), resolved) == nullptr)
    return StatusFromErrno(errno);
  std::string dir = resolved;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0)
    return StatusFromErrno(errno);
  // realpath also succeeds on a plain file, so without this test a path below a file would be
  // accepted.
  if (!S_ISDIR(st.st_mode))
    return B_NOT_A_DIRECTORY;
  const std::string& last = parts.back();
  // The folder is free of links by now, so cutting its last component gives the true parent; the
  // root is its own parent.
  if (last == "..") {
    std::string parent = ParentOf(dir);
    if (parent.empty())
      out->assign(1, '/');
    else
      *out = parent;
  } else {
    *out = JoinPath(dir, last);
  }
  return B_OK;
}

}  // namespace kit_storage
