#include "FileLookup.h"

#include <fcntl.h>
#include <magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "PageFile.h"
#include "RowSink.h"

namespace {

using kit_storage::CanonicalType;
using kit_storage::IsKnownType;
using kit_storage::TypeIsA;

// Enough for the magic of every type the database knows but disk images.
constexpr size_t kHeadBytes = 64 * 1024;

constexpr const char* kData = "application/octet-stream";
constexpr const char* kText = "text/plain";
constexpr const char* kEmpty = "application/x-zerosize";
// A version-2 catalogue's.
constexpr const char* kCatalogueContentType = "application/x-sqlite2";

// libmagic's names for types the shared MIME database knows by another.
constexpr std::pair<std::string_view, std::string_view> kMagicNames[] = {
    {"application/x-bytecode.python", "application/x-python-bytecode"},
    {"application/x-pie-executable", "application/x-executable"},
    {"inode/x-empty", kEmpty},
    {"text/x-c++", "text/x-c++src"},
    {"text/x-script.python", "text/x-python"},
    {"text/x-shellscript", "application/x-shellscript"},
};

// libmagic's type in the database's names; "" when the database has none.
std::string DatabaseName(const char* magic) {
  if (magic == nullptr)
    return "";
  std::string type = magic;
  for (const auto& [theirs, ours] : kMagicNames) {
    if (type == theirs)
      type = ours;
  }
  type = CanonicalType(type);
  return IsKnownType(type) ? type : "";
}

// A type that says nothing of what the file holds.
bool SaysNothing(const std::string& type) {
  return type == kData || type == kText || type == kEmpty;
}

bool IsText(const std::string& type) { return TypeIsA(type, kText); }

// Whether a reading of the content contradicts a type the name has.
bool Contradicts(const std::string& named, const std::string& reading) {
  if (SaysNothing(reading) || TypeIsA(reading, named) || TypeIsA(named, reading))
    return false;
  return !(IsText(named) && IsText(reading));
}

// Whether the bytes are UTF-8 text: no control characters but the usual
// white space (and escape), no malformed sequence; `cut` allows the last
// character to be cut short by the end of what was read.
bool LooksLikeText(const unsigned char* bytes, size_t size, bool cut) {
  for (size_t i = 0; i < size;) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      const bool control =
          (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1b) || c == 0x7f;
      if (control)
        return false;
      i++;
      continue;
    }
    const size_t extra = (c & 0xE0) == 0xC0   ? 1
                         : (c & 0xF0) == 0xE0 ? 2
                         : (c & 0xF8) == 0xF0 ? 3
                                              : 0;
    if (extra == 0 || c < 0xC2 || c > 0xF4)
      return false;
    if (i + extra >= size)
      return cut;
    for (size_t k = 1; k <= extra; k++) {
      if ((bytes[i + k] & 0xC0) != 0x80)
        return false;
    }
    i += extra + 1;
  }
  return size > 0;
}

std::string LeafName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// The file's first bytes, or the reason they cannot be had.
std::string ReadHead(const std::string& path, std::vector<unsigned char>& head) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return std::strerror(errno);
  std::string error;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode)                          ? "a folder, not a regular file"
            : S_ISFIFO(st.st_mode)                       ? "a FIFO, not a regular file"
            : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device, not a regular file"
            : S_ISSOCK(st.st_mode)                       ? "a socket, not a regular file"
                                                         : "not a regular file";
  } else {
    head.resize(kHeadBytes);
    size_t have = 0;
    while (have < head.size()) {
      ssize_t got = read(fd, head.data() + have, head.size() - have);
      if (got < 0 && errno == EINTR)
        continue;
      if (got < 0) {
        error = std::strerror(errno);
        break;
      }
      if (got == 0)
        break;
      have += size_t(got);
    }
    head.resize(have);
  }
  close(fd);
  return error;
}

}  // namespace

std::string FileFacts::Disagreement() const {
  return "the name says " + nameType + ", the content is " + contentType;
}

FileLookup::FileLookup() {
  magic_t magic = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
  if (magic != nullptr && magic_load(magic, nullptr) != 0) {
    magic_close(magic);
    magic = nullptr;
  }
  fMagic = magic;
}

FileLookup::~FileLookup() {
  if (fMagic != nullptr)
    magic_close(static_cast<magic_t>(fMagic));
}

void FileLookup::ReadContent(const unsigned char* head, size_t size, FileFacts& facts) {
  // Up to two readings of the bytes: libmagic's alone where it is a kind of
  // the database's, else the database's and libmagic's. libmagic is asked
  // only where it may add to the database's: when that says nothing
  // particular (but text named as text, as two text types never disagree),
  // or is neither the name's type nor a kind of it.
  std::vector<std::string> readings;
  if (sqlite2::PageFile::CheckHeader(head, size) == sqlite2::PageFile::Check::kOk) {
    readings.push_back(kCatalogueContentType);
  } else {
    const std::string database = kit_storage::TypeOfContent(head, size);
    const std::string& named = facts.nameType;
    bool ask = true;
    if (database == kText)
      ask = named.empty() || !IsText(named);
    else if (!SaysNothing(database))
      ask = !named.empty() && !TypeIsA(database, named);
    const std::string magic =
        fMagic != nullptr && ask
            ? DatabaseName(magic_buffer(static_cast<magic_t>(fMagic), head, size))
            : "";
    const bool saysMore = !magic.empty() && magic != database && TypeIsA(magic, database);
    readings.push_back(saysMore ? magic : database);
    // A second reading of unknown data takes nothing from the first; one of
    // text says the bytes are text, so they are not of a type text is not.
    if (!saysMore && !magic.empty() && magic != database && magic != kData)
      readings.push_back(magic);
  }
  facts.contentType = readings.front();
  // A whole name (README, INSTALL) is a habit more than a claim: programs are
  // named so too. Only an extension is contradicted.
  if (facts.nameType.empty() || !facts.hasExtension)
    return;

  // What the name means: its type, and the types and kinds of data of the
  // catalogue's records for its extension. The name is contradicted only
  // when every reading contradicts every meaning.
  std::vector<std::string> meanings{facts.nameType};
  bool textName = IsText(facts.nameType);
  for (const ExtensionRecord& record : facts.records) {
    const std::string type = CanonicalType(record.Text(kMIMETypeColumn));
    if (!type.empty() && IsKnownType(type))
      meanings.push_back(type);
    textName = textName || std::string_view(record.Text(kDataTypeColumn)) == "T" ||
               (!type.empty() && IsText(type));
  }
  for (const std::string& reading : readings) {
    for (const std::string& meaning : meanings) {
      if (!Contradicts(meaning, reading)) {
        facts.contentType = reading;
        return;
      }
    }
  }
  // Text that a magic takes for something else (a file beginning "PACK")
  // is still text, as its name says.
  if (textName && LooksLikeText(head, size, size == kHeadBytes)) {
    facts.contentType = kText;
    for (const std::string& reading : readings) {
      if (IsText(reading)) {
        facts.contentType = reading;
        break;
      }
    }
    return;
  }
  facts.disagree = true;
}

FileFacts FileLookup::Look(const std::string& path) {
  FileFacts facts;
  facts.path = path;
  facts.name = LeafName(path);
  std::vector<unsigned char> head;
  facts.error = ReadHead(path, head);
  if (!facts.error.empty())
    return facts;

  const std::vector<std::string_view> extensions = ExtensionsOfFileName(facts.name);
  facts.hasExtension = !extensions.empty();
  if (facts.hasExtension) {
    RecordsTo collect([&facts](const RecordTexts& record) {
      facts.records.emplace_back(record);
      return true;
    });
    facts.searched = RunBatch(ExtensionsBatch(extensions).c_str(), &collect);
    if (facts.searched.Failed())
      facts.records.clear();
  }

  bool ambiguous = false;
  facts.nameType = kit_storage::TypeOfName(facts.name, &ambiguous);
  // Several types share the name's glob: the content chooses, as on the desktop.
  if (ambiguous)
    facts.nameType = kit_storage::TypeOfFile(facts.name, head.data(), head.size());
  ReadContent(head.data(), head.size(), facts);
  // The file's type: the name's, else that of the catalogue's first record
  // the database knows, else the content's.
  facts.type = facts.nameType;
  for (size_t i = 0; facts.type.empty() && i < facts.records.size(); i++) {
    const std::string type = CanonicalType(facts.records[i].Text(kMIMETypeColumn));
    if (!type.empty() && IsKnownType(type))
      facts.type = type;
  }
  if (facts.type.empty())
    facts.type = facts.contentType;

  auto known = fTypes.find(facts.type);
  if (known == fTypes.end()) {
    known = fTypes
                .emplace(facts.type, std::make_pair(kit_storage::TypeDescription(facts.type),
                                                    kit_storage::ApplicationsForType(facts.type)))
                .first;
  }
  facts.description = known->second.first;
  facts.applications = known->second.second;
  return facts;
}
