// morvane-rescomp: compiles resource definitions, attaches the result to an
// executable and lists the resources of a file. The definition language is
// described in ResourceDefinition.cpp and by --help.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ResourceDefinition.h"
#include "Resources.h"

// Turns a resource definition into one block of bytes and either writes it to a file or has
// objcopy store it in an executable; it can also print the resources a file holds. The entry point
// picks a command from the argument count and name, and compiling and attaching share the same
// parse-and-flatten step. Both build their result in a temporary file beside the target and rename
// it last, so the target keeps its old contents until then. The exit status is 0 for success, 1
// for a failed command and 2 for wrong usage.
extern char** environ;

namespace {

// Printed to stdout when help is asked for, but to stderr when the arguments are wrong.
const char kUsage[] =
    "Usage: morvane-rescomp [--objcopy PROGRAM] COMMAND ...\n"
    "\n"
    "  compile DEFINITION OUTPUT     write the resource data of DEFINITION to OUTPUT\n"
    "  attach EXECUTABLE DEFINITION  compile DEFINITION and store it in EXECUTABLE's\n"
    "                                .morvane.rsrc section, replacing one already there\n"
    "  list FILE                     print type, id, name and size of each resource of\n"
    "                                FILE (an executable or compiled resource data)\n"
    "\n"
    "--objcopy names the objcopy program used by attach (default: objcopy).\n"
    "\n"
    "A definition is a text file. Blank lines and lines starting with '#' are\n"
    "skipped (outside blocks). Each resource begins with the line\n"
    "\n"
    "  resource TYPE ID \"NAME\" KIND [VALUES]\n"
    "\n"
    "TYPE is 'ABCD' or a number, ID a 32-bit integer, NAME a quoted text (\"\" for\n"
    "none); no two resources share TYPE and ID. Texts know the escapes \\n \\t \\\" \\\\.\n"
    "KIND is one of:\n"
    "\n"
    "  string \"TEXT\"    the text and its NUL\n"
    "  int32 N ...      32-bit little-endian integers\n"
    "  file \"PATH\"      a file's bytes (PATH relative to the definition)\n"
    "  picture SIDE     SIDE 16 or 32: one palette index per pixel, rows top first\n"
    "  bitmap SIDE      the same picture as an archived bitmap (a flattened message)\n"
    "  png \"PATH\"       a PNG file's pixels as an archived B_RGBA32 bitmap, alpha kept\n"
    "  version          a 680-byte version record\n"
    "\n"
    "picture and bitmap are followed by lines \"legend C N [C N ...]\" mapping one\n"
    "character C to palette index N (0-255, 255 transparent), then SIDE rows of\n"
    "SIDE characters, then \"end\". version is followed by lines \"major N\",\n"
    "\"middle N\", \"minor N\", \"variety N\", \"internal N\", \"short \\\"TEXT\\\"\" (at most\n"
    "63 bytes) and \"long \\\"TEXT\\\"\" (at most 255), any of them omitted, then \"end\".\n"
    "\n"
    "Example:\n"
    "  resource 'APPF' 1 \"BEOS:APP_FLAGS\" int32 0\n"
    "  resource 'MICN' 101 \"BEOS:M:STD_ICON\" picture 16\n"
    "  legend . 255 # 0\n"
    "  ................   (16 rows)\n"
    "  end\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// write may take fewer bytes than asked, so the loop goes on from `done` until all are out. An
// empty vector succeeds without a write.
bool WriteAll(int fd, const std::vector<uint8>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    // A zero return also counts as failure, since retrying without progress could loop forever.
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reports its own errors, so callers only need to return a failure status. `blob` is meant for use
// only after a true result.
bool Compile(const char* definition, std::vector<uint8>* blob) {
  ResourceDefinition parsed;
  if (!parsed.ParseFile(definition)) {
    std::fprintf(stderr, "morvane-rescomp: %s\n", parsed.Error().c_str());
    return false;
  }
  if (kit_storage::FlattenResources(parsed.Items(), blob) != B_OK) {
    std::fprintf(stderr, "morvane-rescomp: %s: the resources are too large together\n", definition);
    return false;
  }
  return true;
}

// Writes `blob` to `path` through a temporary file beside it, so that a
// failure leaves no half-written output.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8>& blob) {
  // mkstemp replaces the six X characters in place, so the string must stay writable and end with
  // them. Being in the same directory keeps the later rename within one file system.
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    std::fprintf(stderr, "morvane-rescomp: cannot create %s: %s\n", temp.c_str(),
                 std::strerror(errno));
    return false;
  }
  // mkstemp creates the file readable by its owner only; 0644 gives the output ordinary
  // permissions.
  bool ok = WriteAll(fd, blob) && fchmod(fd, 0644) == 0;
  // close comes first in the condition so that the descriptor is released even after a failed
  // write, and because close itself can report a write error.
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) == 0)
    return true;
  std::fprintf(stderr, "morvane-rescomp: cannot write %s: %s\n", path.c_str(),
               std::strerror(errno));
  unlink(temp.c_str());
  return false;
}

int CompileCommand(const char* definition, const char* output) {
  std::vector<uint8> blob;
  if (!Compile(definition, &blob))
    return 1;
  return WriteFileAtomically(output, blob) ? 0 : 1;
}

// Runs a program with arguments (no shell) and waits for it.
bool Run(const std::vector<std::string>& args) {
  // The pointers borrow the strings in `args`, which outlive the call; the list must end with a
  // null pointer.
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  // Looks the program up in PATH if its name has no slash. The error is the return value, not
  // errno.
  int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (err != 0) {
    std::fprintf(stderr, "morvane-rescomp: cannot run %s: %s\n", argv[0], std::strerror(err));
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return false;
  }
  // A program ended by a signal fails here just like one with a nonzero exit status.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    return true;
  std::fprintf(stderr, "morvane-rescomp: %s failed\n", argv[0]);
  return false;
}

int AttachCommand(const std::string& objcopy, const char* executable, const char* definition) {
  std::vector<uint8> blob;
  if (!Compile(definition, &blob))
    return 1;
  struct stat st;
  // Done before any temporary file exists, so a missing executable needs no cleanup. The mode is
  // kept for the replacement file.
  if (stat(executable, &st) != 0) {
    std::fprintf(stderr, "morvane-rescomp: %s: %s\n", executable, std::strerror(errno));
    return 1;
  }
  // Both temporary files get names of their own beside the executable.
  std::string data = std::string(executable) + ".rsrc-XXXXXX";
  std::string output = std::string(executable) + ".attached-XXXXXX";
  int dataFd = mkstemp(data.data());
  // The second file is tried only if the first was created, so a negative `outputFd` covers both
  // failures.
  int outputFd = dataFd < 0 ? -1 : mkstemp(output.data());
  if (outputFd < 0) {
    std::fprintf(stderr, "morvane-rescomp: cannot create a file beside %s: %s\n", executable,
                 std::strerror(errno));
    if (dataFd >= 0)
      unlink(data.c_str());
    if (dataFd >= 0)
      close(dataFd);
    return 1;
  }
  // Only the reserved name is needed, because objcopy opens the output by path.
  close(outputFd);
  bool written = WriteAll(dataFd, blob);
  written = close(dataFd) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "morvane-rescomp: cannot write %s: %s\n", data.c_str(),
                 std::strerror(errno));
    unlink(data.c_str());
    unlink(output.c_str());
    return 1;
  }
  std::string section = kit_storage::kResourceSection;
  // Removing the section first makes a repeated attach replace the old resources. objcopy reads
  // the executable but writes to the temporary output.
  bool ok = Run({objcopy, "--remove-section=" + section, "--add-section", section + "=" + data,
                 executable, output});
  unlink(data.c_str());
  // The section must read back as it was written before it replaces the file.
  std::vector<kit_storage::ResourceEntry> expected;
  // The expected entries come from the blob in memory, so the data file can already be gone.
  kit_storage::ParseResources(blob, &expected);
  BResources check;
  // Comparing the counts catches extra entries, which the loop over the expected ones would not
  // notice.
  ok = ok && check.SetTo(output.c_str()) == B_OK &&
       check.CountResources() == static_cast<int32>(expected.size());
  for (size_t i = 0; ok && i < expected.size(); i++) {
    size_t size = 0;
    const void* bytes = check.LoadResource(expected[i].type, expected[i].id, &size);
    // The order matters: null and size are checked before memcmp reads `size` bytes from both
    // sides.
    ok = bytes != nullptr && size == expected[i].size &&
         std::memcmp(bytes, expected[i].data, size) == 0;
  }
  // The mask drops the file type bits, so 0100755 becomes 0755, while set-user-ID and similar bits
  // stay. The mode is set before the rename so that the executable never appears under its name
  // with the temporary file's permissions.
  ok = ok && chmod(output.c_str(), st.st_mode & 07777) == 0 &&
       rename(output.c_str(), executable) == 0;
  if (!ok) {
    unlink(output.c_str());
    std::fprintf(stderr, "morvane-rescomp: could not attach resources to %s\n", executable);
    return 1;
  }
  return 0;
}

// Shows a type in a form the definition language accepts, high byte first: 0x41505046 gives
// 'APPF', while 1 gives 0x00000001. One unprintable byte or a single quote, which would end the
// literal early, selects the hexadecimal form.
std::string TypeText(type_code type) {
  char text[16];
  bool printable = true;
  for (int i = 3; i >= 0; i--) {
    unsigned char c = static_cast<unsigned char>(type >> (8 * i));
    printable = printable && c >= 0x20 && c < 0x7f && c != '\'';
  }
  if (printable)
    std::snprintf(text, sizeof text, "'%c%c%c%c'", char(type >> 24), char(type >> 16),
                  char(type >> 8), char(type));
  else
    std::snprintf(text, sizeof text, "0x%08x", type);
  return text;
}

// Reverses the escapes of definition texts, so a name holding a newline stays on one output line.
// `name` must not be null; an empty one gives a pair of quotes. Other control characters pass
// through unchanged.
std::string QuotedName(const char* name) {
  std::string out = "\"";
  for (const char* p = name; *p; p++) {
    if (*p == '"' || *p == '\\')
      out += '\\';
    if (*p == '\n')
      out += "\\n";
    else if (*p == '\t')
      out += "\\t";
    else
      out += *p;
  }
  return out + "\"";
}

int ListCommand(const char* file) {
  BResources resources;
  status_t status = resources.SetTo(file);
  if (status != B_OK) {
    std::fprintf(stderr, "morvane-rescomp: %s: %s\n", file,
                 status == B_BAD_DATA ? "damaged or unknown resource data" : StatusText(status));
    return 1;
  }
  type_code type;
  int32 id;
  const char* name;
  size_t size;
  // The index runs upward until GetResourceInfo returns false, so a file without resources prints
  // nothing and still succeeds.
  for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &size); i++)
    std::printf("%s %d %s %zu\n", TypeText(type).c_str(), id, QuotedName(name).c_str(), size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string objcopy = "objcopy";
  int i = 1;
  if (i < argc && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // Accepted only ahead of the command. Without a value it falls through, is taken as an unknown
  // command and ends in the usage text.
  if (i + 1 < argc && std::strcmp(argv[i], "--objcopy") == 0) {
    objcopy = argv[i + 1];
    i += 2;
  }
  if (i >= argc)
    return Usage();
  std::string command = argv[i];
  // Counts the arguments after the command word: "attach app defs" has argc 4 and i 1, giving 2.
  // Each command needs its exact count, so a surplus argument leads to the usage text.
  int rest = argc - i - 1;
  if (command == "compile" && rest == 2)
    return CompileCommand(argv[i + 1], argv[i + 2]);
  if (command == "attach" && rest == 2)
    return AttachCommand(objcopy, argv[i + 1], argv[i + 2]);
  if (command == "list" && rest == 1)
    return ListCommand(argv[i + 1]);
  return Usage();
}
