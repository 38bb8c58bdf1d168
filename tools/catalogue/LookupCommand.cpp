// morvane-catalogue lookup: what the catalogue, the name and the content say
// of real files, and what opens them here.
#include "Catalogue.h"
#include "CatalogueOpener.h"
#include "FileLookup.h"
#include "JsonText.h"
#include "SubCommand.h"
#include "TerminalText.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string OrUnknown(const std::string& type) { return type.empty() ? "unknown" : type; }

// Every text here comes from a file's name, its content, the catalogue or the
// desktop: each is written so that the terminal shows it and obeys none of it.
void PrintText(const FileFacts& f) {
  std::string out = TerminalText(f.path) + ":\n";
  for (const ExtensionRecord& record : f.records) {
    const RecordTexts texts = record.Texts();
    out += "  record:";
    for (int column = 0; column < kRecordColumnCount; column++) {
      out += column == 0 ? " " : " | ";
      AppendTerminalText(out, texts.field[column]);
    }
    out += '\n';
  }
  if (!f.hasExtension)
    out += "  record: none, the name has no extension\n";
  else if (f.records.empty())
    out += "  record: none in the catalogue\n";
  const std::string type = TerminalText(f.type);
  out += "  by name: " + TerminalText(OrUnknown(f.nameType)) + '\n';
  out += "  by content: " + TerminalText(f.contentType) + '\n';
  if (f.disagree)
    out += "  the name and the content disagree: " + TerminalText(f.Disagreement()) + '\n';
  out += "  description: " + TerminalText(f.description) + " (" + type + ")\n";
  for (const kit_storage::TypeApplication& application : f.applications)
    out += "  application: " + TerminalText(application.name) + " (" +
           TerminalText(application.id) + (application.isDefault ? "), the default\n" : ")\n");
  if (f.applications.empty())
    out += "  application: none installed here for " + type + '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// The text goes on as a C string, so it ends at its first NUL byte.
void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  AppendJsonText(out, text.c_str());
  out += '"';
}

// An empty type means that none was found, and null keeps that apart from a real type name.
void AppendJsonTypeOrNull(std::string& out, const std::string& type) {
  if (type.empty())
    out += "null";
  else
    AppendJsonString(out, type);
}

// Returns one complete object for a file. One that could not be read has just "file" and "error",
// so a consumer must look for "error" before expecting the other keys.
std::string Json(const FileFacts& f) {
  std::string out = "{\"file\": ";
  AppendJsonString(out, f.path);
  if (!f.error.empty()) {
    out += ", \"error\": ";
    AppendJsonString(out, f.error);
    return out + "}";
  }
  out += ", \"records\": [";
  for (size_t i = 0; i < f.records.size(); i++) {
    out += i == 0 ? "{" : ", {";
    for (int column = 0; column < kRecordColumnCount; column++) {
      if (column > 0)
        out += ", ";
      AppendJsonString(out, std::string(kRecordColumnNames[column]));
      out += ": ";
      AppendJsonString(out, f.records[i].Text(static_cast<RecordColumn>(column)));
    }
    out += '}';
  }
  out += "], \"has_extension\": ";
  out += f.hasExtension ? "true" : "false";
  out += ", \"by_name\": ";
  AppendJsonTypeOrNull(out, f.nameType);
  out += ", \"by_content\": ";
  AppendJsonTypeOrNull(out, f.contentType);
  out += ", \"disagree\": ";
  out += f.disagree ? "true" : "false";
  out += ", \"type\": ";
  AppendJsonString(out, f.type);
  out += ", \"type_description\": ";
  AppendJsonString(out, f.description);
  out += ", \"applications\": [";
  for (size_t i = 0; i < f.applications.size(); i++) {
    out += i == 0 ? "{\"id\": " : ", {\"id\": ";
    AppendJsonString(out, f.applications[i].id);
    out += ", \"name\": ";
    AppendJsonString(out, f.applications[i].name);
    out += ", \"default\": ";
    out += f.applications[i].isDefault ? "true}" : "false}";
  }
  return out + "]}";
}

}  // namespace

// Returns 0 when every file was read and each one with an extension has a record, 1 when some file
// fell short of that, and kUsageError for bad arguments or a catalogue that cannot be opened or
// searched.
int RunLookup(const std::vector<std::string>& args) {
  bool json = false;
  std::string catalogue;
  std::vector<std::string> files;
  // Cleared by the first "--", after which even a name such as --json is taken as a file. A lone
  // "-" is a file name in any case, because an option needs more than one character.
  bool options = true;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (options && a == "--") {
      options = false;
    } else if (options && a == "--json") {
      // The value test in the next branch sends a final --catalogue with nothing after it on to
      // the unknown option branch.
      json = true;
    } else if (options && a == "--catalogue" && i + 1 < args.size()) {
      catalogue = args[++i];
    } else if (options && a.size() > 1 && a[0] == '-') {
      PrintError("unknown option '" + a + "'");
      // Dropping the files collected so far leads into the usage message below, so a bad option is
      // never followed by a partial lookup.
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
  // A catalogue that cannot answer is no answer for any file: status 2.
  CatalogueError opened;
  // Without --catalogue the program's own catalogue is used; its path is stored in the same
  // variable so that later messages can name it.
  if (catalogue.empty())
    opened = ProgramCatalogueFile(&catalogue);
  if (!opened.Failed())
    opened = OpenCheckedCatalogueFile(catalogue.c_str());
  if (opened.Failed()) {
    PrintError("cannot open " + catalogue + ": " + opened.Text());
    return kUsageError;
  }

  FileLookup lookup;
  int status = 0;
  std::string jsonOut = "[";
  for (size_t i = 0; i < files.size(); i++) {
    FileFacts facts = lookup.Look(files[i]);
    // Returning here leaves the JSON array unprinted, so with --json standard output stays empty
    // instead of holding a truncated document. In text mode the reports already made are flushed
    // ahead of the message.
    if (facts.searched.Failed()) {
      // It cannot answer for this file, nor for the next ones.
      std::fflush(stdout);
      PrintError("cannot search " + catalogue + ": " + facts.searched.Text());
      CloseCatalogueFile();
      return kUsageError;
    }
    // A failing file does not stop the run, and status is never set back to 0, so one failure
    // among many still shows in the exit status. A name without an extension does not count as a
    // missing record.
    if (!facts.error.empty()) {
      PrintError("cannot read " + facts.path + ": " + facts.error);
      status = 1;
    } else if (facts.hasExtension && facts.records.empty()) {
      status = 1;
    }
    if (json) {
      // The separator goes before each object but the first, so no comma trails the last one. An
      // unreadable file gets its object here too, while text mode leaves it to the message on
      // standard error.
      jsonOut += (i == 0 ? "\n  " : ",\n  ") + Json(facts);
    } else if (facts.error.empty()) {
      PrintText(facts);
    }
  }
  if (json) {
    jsonOut += "\n]\n";
    std::fwrite(jsonOut.data(), 1, jsonOut.size(), stdout);
  }
  std::fflush(stdout);
  CloseCatalogueFile();
  return status;
}
