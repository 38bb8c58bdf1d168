#include "CatalogueBatches.h"

#include <vector>

#include "RecordTexts.h"

const SearchFieldInfo& SearchFieldInfoOf(SearchField field) {
  for (const SearchFieldInfo& info : kSearchFields) {
    if (info.field == field)
      return info;
  }
  return kSearchFields.front();
}

const SearchFieldInfo* FindSearchField(uint32 code) {
  for (const SearchFieldInfo& info : kSearchFields) {
    if (info.code == code)
      return &info;
  }
  return nullptr;
}

const SearchFieldInfo* FindSearchField(std::string_view name) {
  for (const SearchFieldInfo& info : kSearchFields) {
    if (name == info.name)
      return &info;
  }
  return nullptr;
}

std::string PreviewBatchOf(std::string_view batch) {
  if (batch != kListAllBatch)
    return "";
  return "SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION LIMIT " +
         std::to_string(kPreviewRecords) + ";";
}

void AppendSQLStringLiteral(std::string_view text, std::string& out) {
  out += '\'';
  size_t start = 0;
  for (size_t at = text.find('\''); at != std::string_view::npos; at = text.find('\'', at + 1)) {
    out.append(text.data() + start, at + 1 - start);
    out += '\'';
    start = at + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out += '\'';
}

namespace {

constexpr const char* kSelectWhere = "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE ";
constexpr const char* kBatchEnd = "; COMMIT; END TRANSACTION;";

// Suffixes after a dot taken as the extensions a file name may end in: enough
// for any real name, few enough to keep the statement small.
constexpr size_t kMaxNameSuffixes = 8;

void AppendLike(const char* column, std::string_view pattern, std::string& out) {
  out += column;
  out += " LIKE ";
  AppendSQLStringLiteral(pattern, out);
}

std::string Contains(std::string_view text) {
  std::string pattern;
  pattern.reserve(text.size() + 2);
  pattern += '%';
  pattern += text;
  pattern += '%';
  return pattern;
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = AsciiUpper(c);
  return upper;
}

bool HasLikeWildcard(std::string_view text) {
  return text.find_first_of("%_") != std::string_view::npos;
}

// What follows each dot of the name, longest first; a dot that begins the
// name counts only when `leading` is set.
std::vector<std::string_view> Suffixes(std::string_view name, bool leading) {
  std::vector<std::string_view> suffixes;
  for (size_t dot = name.find('.', leading ? 0 : 1); dot != std::string_view::npos;
       dot = name.find('.', dot + 1)) {
    if (dot + 1 < name.size())
      suffixes.push_back(name.substr(dot + 1));
  }
  if (suffixes.size() > kMaxNameSuffixes)
    suffixes.erase(suffixes.begin(), suffixes.end() - kMaxNameSuffixes);
  return suffixes;
}

// One part of ExtensionsBatch: the records of `extension` whose extension
// begins with the byte `first`. Every spelling of the extension in either
// case lies between the one with the rest in upper case and the one with the
// rest in lower case (upper-case letters sort first), so the index walk stays
// within the keys of that first byte and their next letter's few neighbours.
void AppendExtensionPart(std::string_view extension, char first, size_t rank, std::string& out) {
  std::string low(1, first);
  std::string high(1, first);
  for (char c : extension.substr(1)) {
    low += AsciiUpper(c);
    high += AsciiLower(c);
  }
  out += "SELECT *, " + std::to_string(rank) + " AS RANK FROM FILE_EXTENSIONS WHERE EXTENSION >= ";
  AppendSQLStringLiteral(low, out);
  out += " AND EXTENSION <= ";
  AppendSQLStringLiteral(high, out);
  out += " AND ";
  // LIKE is checked on the index's keys; a % or _ of the name must match
  // only itself, which UPPER compares as LIKE would.
  if (!HasLikeWildcard(extension)) {
    AppendLike("EXTENSION", extension, out);
  } else {
    out += "UPPER(EXTENSION) = ";
    AppendSQLStringLiteral(AsciiUpper(extension), out);
  }
}

}  // namespace

bool IsFileNameText(std::string_view text) {
  const size_t dot = text.rfind('.');
  return dot != std::string_view::npos && !HasLikeWildcard(text.substr(dot + 1));
}

std::vector<std::string_view> ExtensionsOfFileName(std::string_view name) {
  return Suffixes(name, false);
}

std::string ExtensionsBatch(const std::vector<std::string_view>& extensions) {
  std::string batch = "BEGIN TRANSACTION; SELECT ";
  for (std::string_view column : kRecordColumnNames) {
    batch += column;
    batch += column == kRecordColumnNames.back() ? " FROM (" : ", ";
  }
  bool first = true;
  auto part = [&](std::string_view extension, char start, size_t rank) {
    if (!first)
      batch += " UNION ALL ";
    first = false;
    AppendExtensionPart(extension, start, rank, batch);
  };
  for (size_t rank = 0; rank < extensions.size(); rank++) {
    std::string_view extension = extensions[rank];
    if (extension.empty())
      continue;
    part(extension, AsciiLower(extension[0]), rank);
    if (AsciiUpper(extension[0]) != AsciiLower(extension[0]))
      part(extension, AsciiUpper(extension[0]), rank);
  }
  if (first)  // no extension: nothing is found
    batch += "SELECT *, 0 AS RANK FROM FILE_EXTENSIONS WHERE 0";
  batch += ") ORDER BY RANK, EXTENSION, DESCRIPTION";
  batch += kBatchEnd;
  return batch;
}

std::string FindBatch(SearchField field, std::string_view text) {
  if (text == "*")
    return kListAllBatch;
  if (field == SearchField::kExtension && IsFileNameText(text)) {
    std::vector<std::string_view> extensions{text};
    for (std::string_view suffix : Suffixes(text, true))
      extensions.push_back(suffix);
    return ExtensionsBatch(extensions);
  }

  const SearchFieldInfo& info = SearchFieldInfoOf(field);
  std::string batch = kSelectWhere;
  AppendLike(info.column, info.wholeText ? std::string(text) : Contains(text), batch);
  batch += " ORDER BY ";
  if (field == SearchField::kExtension && !HasLikeWildcard(text)) {
    // The extension typed comes before those that only contain it.
    batch += "CASE WHEN ";
    AppendLike("EXTENSION", text, batch);
    batch += " THEN 0 ELSE 1 END, ";
  }
  batch += info.order;
  batch += kBatchEnd;
  return batch;
}

const QuickFilterInfo* FindQuickFilter(uint32 code) {
  for (const QuickFilterInfo& info : kQuickFilters) {
    if (info.code == code)
      return &info;
  }
  return nullptr;
}

const QuickFilterInfo* FindQuickFilter(std::string_view name) {
  for (const QuickFilterInfo& info : kQuickFilters) {
    if (name == info.name)
      return &info;
  }
  return nullptr;
}
