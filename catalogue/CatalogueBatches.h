// Every statement batch the program runs on the catalogue: the start-up listing,
// the field searches and the quick filters. Each batch begins a transaction, runs
// one query and commits; its closing END TRANSACTION finds no open transaction, so
// the library reports an error after the rows have been delivered.
#ifndef MORVANE_CATALOGUE_CATALOGUEBATCHES_H
#define MORVANE_CATALOGUE_CATALOGUEBATCHES_H

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "SupportDefs.h"

// The start-up listing: the total number of records, then every record.
inline constexpr const char* kStartupCountBatch =
    "BEGIN TRANSACTION; SELECT COUNT(*) FROM FILE_EXTENSIONS; COMMIT; END TRANSACTION;";
inline constexpr const char* kListAllBatch =
    "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS ORDER BY EXTENSION, DESCRIPTION; "
    "COMMIT; END TRANSACTION;";

// The first screenful of the list-all batch's records (as many as the
// largest window shows), found at once even where the whole listing takes
// the engine a while to order; "" for a batch that has none. (See
// CatalogueWorker's preview.)
inline constexpr int kPreviewRecords = 128;
std::string PreviewBatchOf(std::string_view batch);

// The longest search text the window takes: as wide as the widest column
// (MIME_TYPE, VARCHAR(254)). It also bounds the time the engine's LIKE takes.
inline constexpr int32 kSearchTextMaxBytes = 254;

enum class SearchField { kExtension, kDescription, kMIMEType, kApplication, kDeveloper };

struct SearchFieldInfo {
  SearchField field;
  const char* label;  // the "Where to find:" menu's item
  uint32 code;        // the item's message
  const char* column;
  const char* order;  // the ORDER BY columns
  bool wholeText;     // LIKE the text itself rather than '%text%'
  const char* name;   // the command line's name for it
};

// In the order of the "Where to find:" menu.
inline constexpr std::array<SearchFieldInfo, 5> kSearchFields = {{
    {SearchField::kExtension, "Extension", 'FExt', "EXTENSION", "EXTENSION, DESCRIPTION", false,
     "extension"},
    {SearchField::kDescription, "Description", 'FDes', "DESCRIPTION", "EXTENSION, DESCRIPTION",
     false, "description"},
    {SearchField::kMIMEType, "MIME", 'MIME', "MIME_TYPE", "EXTENSION, DESCRIPTION", false, "mime"},
    {SearchField::kApplication, "Application", 'FApp', "APPLICATION",
     "APPLICATION, EXTENSION, DESCRIPTION", false, "application"},
    {SearchField::kDeveloper, "Developer", 'FCmp', "DEVELOPER", "DEVELOPER, EXTENSION, DESCRIPTION",
     true, "developer"},
}};

const SearchFieldInfo& SearchFieldInfoOf(SearchField field);
// Null when no field has that message code or name.
const SearchFieldInfo* FindSearchField(uint32 code);
const SearchFieldInfo* FindSearchField(std::string_view name);

// Appends text as an SQL string literal: in single quotes, each single quote doubled,
// nothing else changed (so % and _ keep their LIKE meaning).
void AppendSQLStringLiteral(std::string_view text, std::string& out);

// The field search for the text typed: exactly "*" lists every record in the
// start-up order, whatever the field; any other text, the empty one included, is
// matched by the field's LIKE pattern.
//
// Under "Extension", a text with a dot is a file name unless what follows its
// last dot holds % or _ (then it is a pattern, as elsewhere): the records found
// are those of the extensions it ends in (see ExtensionsBatch), the text itself
// counting as one. Any other text finds the extensions that contain it, those
// equal to it first.
std::string FindBatch(SearchField field, std::string_view text);

// Whether the Extension search takes the text as a file name (above).
bool IsFileNameText(std::string_view text);

// The extensions a file's leaf name ends in, longest first: what follows each
// of its dots but a leading one (".bashrc" and "Makefile" have none). Only
// the last few are kept: no catalogue has longer ones.
std::vector<std::string_view> ExtensionsOfFileName(std::string_view name);

// The records whose extension equals one of `extensions` as LIKE compares
// (ASCII letters in either case, nothing else special), those of the first
// extension first, then extension and description order. Each is found
// through the index on EXTENSION: the walk covers only the keys between the
// extension's upper- and lower-case spellings, never the whole table.
std::string ExtensionsBatch(const std::vector<std::string_view>& extensions);

struct QuickFilterInfo {
  uint32 code;        // the "Quick find:" menu item's message
  const char* label;  // the menu item
  const char* name;   // the command line's name for it
  const char* batch;
};

// In the order of the "Quick find:" menu.
inline constexpr std::array<QuickFilterInfo, 11> kQuickFilters = {{
    {'MAPP', "MIME = application/*", "mime-application",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE LIKE 'application/%' "
     "ORDER BY EXTENSION; COMMIT; END TRANSACTION;"},
    {'MFON', "MIME = font/* or application/x-font*", "mime-font",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE LIKE "
     "'application/x-font%' OR MIME_TYPE LIKE 'font/%' ORDER BY EXTENSION; COMMIT; "
     "END TRANSACTION;"},
    {'MSND', "MIME = audio/*", "mime-audio",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE LIKE 'audio/%' "
     "ORDER BY EXTENSION; COMMIT; END TRANSACTION;"},
    {'MIMG', "MIME = image/*", "mime-image",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE LIKE 'image/%' "
     "ORDER BY EXTENSION; COMMIT; END TRANSACTION;"},
    {'MMSG', "MIME = message/*", "mime-message",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE LIKE 'message/%' "
     "ORDER BY EXTENSION; COMMIT; END TRANSACTION;"},
    {'MTXT', "MIME = text/*", "mime-text",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE LIKE 'text/%' "
     "ORDER BY EXTENSION; COMMIT; END TRANSACTION;"},
    {'MVID', "MIME = video/*", "mime-video",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE LIKE 'video/%' "
     "ORDER BY EXTENSION; COMMIT; END TRANSACTION;"},
    {'MUNK', "MIME = not defined", "mime-undefined",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE MIME_TYPE = '' "
     "ORDER BY EXTENSION; COMMIT; END TRANSACTION;"},
    {'Dupl', "Duplicates", "duplicates",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS GROUP BY EXTENSION "
     "HAVING COUNT(*) > 1; COMMIT; END TRANSACTION;"},
    {'STXT', "Data Type = Text", "data-text",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE DATA_TYPE = 'T'; COMMIT; "
     "END TRANSACTION;"},
    {'SBIN', "Data Type = Binary", "data-binary",
     "BEGIN TRANSACTION; SELECT * FROM FILE_EXTENSIONS WHERE DATA_TYPE = 'B'; COMMIT; "
     "END TRANSACTION;"},
}};

// Null when no quick filter has that message code or name.
const QuickFilterInfo* FindQuickFilter(uint32 code);
const QuickFilterInfo* FindQuickFilter(std::string_view name);

#endif
