#include "CatalogueBatches.h"

#include <cstring>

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
  for (size_t at = text.find('\''); at != std::string_view::npos;
       at = text.find('\'', at + 1)) {
    out.append(text.data() + start, at + 1 - start);
    out += '\'';
    start = at + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out += '\'';
}

std::string FindBatch(SearchField field, std::string_view text) {
  if (text == "*")
    return kListAllBatch;

  const SearchFieldInfo& info = SearchFieldInfoOf(field);
  std::string pattern;
  if (info.wholeText) {
    pattern = text;
  } else {
    pattern.reserve(text.size() + 2);
    pattern += '%';
    pattern += text;
    pattern += '%';
  }
  std::string batch = "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE ";
  batch += info.column;
  batch += " LIKE ";
  AppendSQLStringLiteral(pattern, batch);
  batch += " ORDER BY ";
  batch += info.order;
  batch += "; COMMIT; END TRANSACTION;";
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

bool BatchFailed(const char* error) {
  return error != nullptr && *error != '\0' && std::strcmp(error, kClosingBatchError) != 0;
}
