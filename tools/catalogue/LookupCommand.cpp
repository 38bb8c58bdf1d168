// morvane-catalogue lookup: what the catalogue, the name and the content say
// of real files.
#include "Catalogue.h"
#include "CatalogueBatches.h"
#include "CatalogueOpener.h"
#include "ExtensionRecord.h"
#include "JsonText.h"
#include "MimeDatabase.h"
#include "SubCommand.h"
#include "TerminalText.h"

#include <fcntl.h>
#include <magic.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A type libmagic gives when it recognises nothing in particular.
bool SaysNothing(const std::string& type) {
  return type.empty() || type == "application/octet-stream" || type == "inode/x-empty";
}

struct Answer {
  std::string file;
  std::string error;        // why the file could not be read; the rest is then unset
  CatalogueError searched;  // the catalogue's search for its records
  std::vector<ExtensionRecord> records;
  std::string nameType;     // "" when no pattern matches the name
  std::string contentType;  // libmagic's
  bool disagree = false;
};

std::string LeafName(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/')
    trimmed.pop_back();
  size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

Answer Look(const std::string& path, const MimeDatabase& mime, magic_t magic) {
  Answer answer;
  answer.file = path;
  // Only regular files are read: a FIFO or a device could block or never end.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    answer.error = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    answer.error = "not a regular file";
  } else {
    const char* type = magic_descriptor(magic, fd);
    answer.contentType = type != nullptr ? type : "";
  }
  if (fd >= 0)
    close(fd);
  if (!answer.error.empty())
    return answer;

  const std::string leaf = LeafName(path);
  RecordsTo collect([&answer](const RecordTexts& record) {
    answer.records.emplace_back(record);
    return true;
  });
  answer.searched = RunBatch(FindBatch(SearchField::kExtension, leaf).c_str(), &collect);
  if (answer.searched.Failed())
    return answer;
  answer.nameType = mime.TypeOfName(leaf);
  answer.disagree = !answer.nameType.empty() && !SaysNothing(answer.contentType) &&
                    !mime.Compatible(answer.nameType, answer.contentType);
  return answer;
}

void PrintText(const Answer& a) {
  std::string out = TerminalText(a.file) + ":\n";
  for (const ExtensionRecord& record : a.records) {
    const RecordTexts texts = record.Texts();
    out += "  record:";
    for (int column = 0; column < kRecordColumnCount; column++) {
      out += column == 0 ? " " : " | ";
      AppendTerminalText(out, texts.field[column]);
    }
    out += '\n';
  }
  if (a.records.empty())
    out += "  record: none in the catalogue\n";
  const std::string nameType = TerminalText(a.nameType);
  const std::string contentType = TerminalText(a.contentType);
  out += "  by name: " + (nameType.empty() ? std::string("unknown") : nameType) + '\n';
  out += "  by content: " + (contentType.empty() ? std::string("unknown") : contentType) + '\n';
  if (a.disagree)
    out += "  the name and the content disagree: the name says " + nameType + ", the content is " +
           contentType + '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
}

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  AppendJsonText(out, text.c_str());
  out += '"';
}

void AppendJsonTypeOrNull(std::string& out, const std::string& type) {
  if (type.empty())
    out += "null";
  else
    AppendJsonString(out, type);
}

std::string Json(const Answer& a) {
  std::string out = "{\"file\": ";
  AppendJsonString(out, a.file);
  if (!a.error.empty()) {
    out += ", \"error\": ";
    AppendJsonString(out, a.error);
    return out + "}";
  }
  out += ", \"records\": [";
  for (size_t i = 0; i < a.records.size(); i++) {
    out += i == 0 ? "{" : ", {";
    for (int column = 0; column < kRecordColumnCount; column++) {
      if (column > 0)
        out += ", ";
      AppendJsonString(out, std::string(kRecordColumnNames[column]));
      out += ": ";
      AppendJsonString(out, a.records[i].Text(static_cast<RecordColumn>(column)));
    }
    out += '}';
  }
  out += "], \"by_name\": ";
  AppendJsonTypeOrNull(out, a.nameType);
  out += ", \"by_content\": ";
  AppendJsonTypeOrNull(out, a.contentType);
  out += ", \"disagree\": ";
  out += a.disagree ? "true" : "false";
  return out + "}";
}

}  // namespace

int RunLookup(const std::vector<std::string>& args) {
  bool json = false;
  std::string catalogue;
  std::vector<std::string> files;
  bool options = true;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--json") {
      json = true;
    } else if (options && a == "--catalogue" && i + 1 < args.size()) {
      catalogue = args[++i];
    } else if (options && a.size() > 1 && a[0] == '-') {
      PrintError("unknown option '" + a + "'");
      files.clear();
      break;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    PrintError("usage: morvane-catalogue lookup [--json] [--catalogue DB.sdb] FILE...");
    return kUsageError;
  }
  CatalogueError opened;
  if (catalogue.empty())
    opened = ProgramCatalogueFile(&catalogue);
  if (!opened.Failed())
    opened = OpenCheckedCatalogueFile(catalogue.c_str());
  if (opened.Failed()) {
    PrintError("cannot open " + catalogue + ": " + opened.Text());
    return ExitStatus(opened);
  }

  magic_t magic = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
  if (magic == nullptr || magic_load(magic, nullptr) != 0) {
    PrintError(std::string("cannot load the file type database: ") +
               (magic != nullptr && magic_error(magic) ? magic_error(magic) : "unknown error"));
    if (magic != nullptr)
      magic_close(magic);
    CloseCatalogueFile();
    return 1;
  }
  const MimeDatabase mime;

  int status = 0;
  CatalogueError searched;
  std::string jsonOut = "[";
  for (size_t i = 0; i < files.size(); i++) {
    Answer answer = Look(files[i], mime, magic);
    if (answer.searched.Failed()) {
      // The catalogue cannot answer for this file, nor for the next ones.
      searched = answer.searched;
      PrintError("cannot search " + catalogue + ": " + searched.Text());
      status = ExitStatus(searched);
      break;
    }
    if (!answer.error.empty()) {
      PrintError("cannot read " + answer.file + ": " + answer.error);
      status = 1;
    } else if (answer.records.empty()) {
      status = 1;
    }
    if (json) {
      jsonOut += (i == 0 ? "\n  " : ",\n  ") + Json(answer);
    } else if (answer.error.empty()) {
      PrintText(answer);
    }
  }
  // Answers cut short by the catalogue are no answer.
  if (json && !searched.Failed()) {
    jsonOut += "\n]\n";
    std::fwrite(jsonOut.data(), 1, jsonOut.size(), stdout);
  }
  std::fflush(stdout);
  magic_close(magic);
  CloseCatalogueFile();
  return status;
}
