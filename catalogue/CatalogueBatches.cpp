#include "CatalogueBatches.h"

#include <vector>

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

std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The extensions a text may name, longest first: the text itself, then what
// follows each of its dots, unless it holds a shell wildcard.
std::vector<std::string_view> ExtensionsNamedBy(std::string_view text) {
  std::vector<std::string_view> names{text};
  if (text.find_first_of("*?") != std::string_view::npos)
    return names;
  for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1)) {
    if (dot + 1 < text.size())
      names.push_back(text.substr(dot + 1));
  }
  if (names.size() > kMaxNameSuffixes + 1)
    names.erase(names.begin() + 1, names.end() - kMaxNameSuffixes);
  return names;
}

std::string ExtensionSearchBatch(std::string_view text) {
  if (text.starts_with("*.") && text.size() > 2)
    text.remove_prefix(2);
  else if (text.starts_with(".") && text.size() > 1)
    text.remove_prefix(1);
  const std::vector<std::string_view> names = ExtensionsNamedBy(text);

  std::string batch = kSelectWhere;
  if (names.size() == 1) {
    AppendLike("EXTENSION", Contains(text), batch);
  } else {
    // Every record found contains the last part of the name, so that one test
    // passes over most records as quickly as a plain search does. Then: the
    // name itself, or one of the names it ends in (equal as LIKE compares,
    // ASCII letters in either case).
    AppendLike("EXTENSION", Contains(names.back()), batch);
    batch += " AND (";
    AppendLike("EXTENSION", Contains(text), batch);
    batch += " OR UPPER(EXTENSION) IN (";
    for (size_t i = 1; i < names.size(); i++) {
      if (i > 1)
        batch += ", ";
      AppendSQLStringLiteral(AsciiUpper(names[i]), batch);
    }
    batch += "))";
  }
  batch += " ORDER BY CASE";
  for (size_t i = 0; i < names.size(); i++) {
    batch += " WHEN ";
    AppendLike("EXTENSION", names[i], batch);
    batch += " THEN " + std::to_string(i);
  }
  batch += " ELSE " + std::to_string(names.size()) + " END, EXTENSION, DESCRIPTION";
  batch += kBatchEnd;
  return batch;
}

}  // namespace

std::string FindBatch(SearchField field, std::string_view text) {
  if (text == "*")
    return kListAllBatch;
  if (field == SearchField::kExtension && text.find_first_of("%_") == std::string_view::npos)
    return ExtensionSearchBatch(text);

  const SearchFieldInfo& info = SearchFieldInfoOf(field);
  std::string batch = kSelectWhere;
  AppendLike(info.column, info.wholeText ? std::string(text) : Contains(text), batch);
  batch += " ORDER BY ";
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
