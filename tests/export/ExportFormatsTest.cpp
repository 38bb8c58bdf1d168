/*
 * Checks the text each export format writes, first record by record against literal strings, then
 * as complete files against stored fixtures. The shared Items pass through TextsOfRecord into
 * AppendExportRecord, and ExpectRecordTexts or WholeFile collects the output. A record's expected
 * text is therefore spelled out here, while headers, footers and most HTML markup are compared
 * only with the fixture files. Changing a shared Item means changing the literals that use it and
 * the "records" fixture of each format.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "ExportFormat.h"
#include "MarkupFormats.h"
#include "Settings.h"

namespace {

// One record's seven texts, owned, in column order.
struct Item {
  // The array has a fixed size, so an initializer with fewer texts leaves the rest empty and one
  // with more does not compile.
  std::string texts[kRecordColumnCount];
};

// The column index alone links the two sides: text n of the Item becomes field n, so the
// initializers below must keep the column order.
RecordTexts TextsOfRecord(const Item& item) {
  RecordTexts record;
  for (int column = 0; column < kRecordColumnCount; ++column)
    record.field[column] = item.texts[column];
  return record;
}

// Must stay above kLong, which copies it: within one source file such objects are initialized in
// the order they are defined.
const std::string kLongText(300, 'D');

// Records of the edge-case catalogue, plus a carriage return and a backslash.
const Item kEmpty = {{"", "", "", "", "", "", ""}};
// Holds both kinds of quote, an ampersand and angle brackets, so one record meets the quoting rule
// of every format.
const Item kQuoted = {{"qt", "it's quoted", "text/x-quote", "T", "Quote \"Editor\"",
                       "O'Brien & Sons", "www.example.com/?a=1&b=<2>"}};
const Item kComma = {
    {"csv", "Comma, \"separated\" values", "text/csv", "T", "Spreadsheet", "Acme", ""}};
const Item kTabbed = {
    {"tsv", "Tab\tseparated\nvalues", "text/tab-separated-values", "T", "Spreadsheet", "Acme", ""}};
const Item kMarkup = {{"html", "HTML page <b>bold</b> & more", "text/html", "T", "Browser",
                       "W3 \"Consortium\"", "www.w3.example"}};
const Item kAccented = {{"é", "Été — accented UTF-8 «ü»", "text/x-accent", "T", "Éditeur",
                         "Société Générale", "www.exemple.fr"}};
const Item kLong = {
    {"long", kLongText, "application/x-long", "B", "App", "Dev", "www.example.com"}};
// The application text ends in a backslash, which puts it directly before the closing quote in the
// quoted formats. A writer that treated backslash as an escape would show up there.
const Item kReturn = {{"cr", "line\r\nend", "", "T", "C:\\dir\\", "", "https://x.example"}};

// The item is held by reference, which works because the cases refer to the constants above and
// these outlive every test. The expected text is an owned string, since some cases build it by
// concatenation.
struct LineCase {
  const char* name;
  const Item& item;
  std::string expected;
};

// Renders each case twice: alone into an empty string, which pins its exact text, and into one
// shared buffer. After two cases that buffer must read "kept", then the first record, then the
// second, so a format that clears or rewrites earlier output fails at the end.
void ExpectRecordTexts(ExportFormat format, const std::vector<LineCase>& cases) {
  std::string out = "kept";
  std::string expected = "kept";
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line;
    AppendExportRecord(format, TextsOfRecord(c.item), line);
    EXPECT_EQ(line, c.expected);
    // The buffer is appended to, never cleared.
    AppendExportRecord(format, TextsOfRecord(c.item), out);
    expected += c.expected;
  }
  EXPECT_EQ(out, expected);
}

// Header, records and footer are appended to the same string in file order. With no items the
// result is the header followed directly by the footer.
std::string WholeFile(ExportFormat format, const std::vector<Item>& items) {
  std::string out;
  AppendExportHeader(format, out);
  for (const Item& item : items)
    AppendExportRecord(format, TextsOfRecord(item), out);
  AppendExportFooter(format, out);
  return out;
}

// A quote at the end of a field gives three in a row: Quote "Editor" ends in two for the inner
// quote and one that closes the field. Tabs, line breaks and backslashes are copied raw, so a
// record may span several lines of the file.
TEST(CSVFormat, QuotesEveryFieldAndDoublesInnerQuotes) {
  ExpectRecordTexts(
      ExportFormat::kCSV,
      {
          {"empty", kEmpty, "\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"},
          {"quoted", kQuoted,
           "\"qt\",\"it's quoted\",\"text/x-quote\",\"T\",\"Quote \"\"Editor\"\"\","
           "\"O'Brien & Sons\",\"www.example.com/?a=1&b=<2>\"\n"},
          {"comma", kComma,
           "\"csv\",\"Comma, \"\"separated\"\" values\",\"text/csv\",\"T\",\"Spreadsheet\","
           "\"Acme\",\"\"\n"},
          {"tab and line feed", kTabbed,
           "\"tsv\",\"Tab\tseparated\nvalues\",\"text/tab-separated-values\",\"T\","
           "\"Spreadsheet\",\"Acme\",\"\"\n"},
          {"utf-8", kAccented,
           "\"é\",\"Été — accented UTF-8 «ü»\",\"text/x-accent\",\"T\",\"Éditeur\","
           "\"Société Générale\",\"www.exemple.fr\"\n"},
          {"300 bytes", kLong,
           "\"long\",\"" + kLongText +
               "\",\"application/x-long\",\"B\",\"App\",\"Dev\","
               "\"www.example.com\"\n"},
          {"return and backslash", kReturn,
           "\"cr\",\"line\r\nend\",\"\",\"T\",\"C:\\dir\\\",\"\",\"https://x.example\"\n"},
      });
}

// The tab inside the description stays a raw tab; only the surrounding quotes tell it from a
// separator.
TEST(TABFormat, SeparatesQuotedFieldsByTabsAndDoublesInnerQuotes) {
  ExpectRecordTexts(
      ExportFormat::kTAB,
      {
          {"empty", kEmpty, "\"\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"\t\"\"\n"},
          {"quoted", kQuoted,
           "\"qt\"\t\"it's quoted\"\t\"text/x-quote\"\t\"T\"\t\"Quote \"\"Editor\"\"\"\t"
           "\"O'Brien & Sons\"\t\"www.example.com/?a=1&b=<2>\"\n"},
          {"tab and line feed", kTabbed,
           "\"tsv\"\t\"Tab\tseparated\nvalues\"\t\"text/tab-separated-values\"\t\"T\"\t"
           "\"Spreadsheet\"\t\"Acme\"\t\"\"\n"},
          {"utf-8", kAccented,
           "\"é\"\t\"Été — accented UTF-8 «ü»\"\t\"text/x-accent\"\t\"T\"\t\"Éditeur\"\t"
           "\"Société Générale\"\t\"www.exemple.fr\"\n"},
          {"300 bytes", kLong,
           "\"long\"\t\"" + kLongText +
               "\"\t\"application/x-long\"\t\"B\"\t\"App\"\t\"Dev\"\t"
               "\"www.example.com\"\n"},
      });
}

TEST(SQLFormat, WritesOneInsertWithDoubledSingleQuotes) {
  // The part shared by every expected line; each case adds seven quoted values, separated by a
  // comma and a space, and the closing bracket.
  const std::string insert =
      "INSERT INTO FILE_EXTENSIONS (EXTENSION, DESCRIPTION, MIME_TYPE, DATA_TYPE, "
      "APPLICATION, DEVELOPER, WEBSITE) VALUES (";
  ExpectRecordTexts(
      ExportFormat::kSQL,
      {
          {"empty", kEmpty, insert + "'', '', '', '', '', '', '');\n"},
          {"quoted", kQuoted,
           insert + "'qt', 'it''s quoted', 'text/x-quote', 'T', 'Quote \"Editor\"', "
                    "'O''Brien & Sons', 'www.example.com/?a=1&b=<2>');\n"},
          {"tab and line feed", kTabbed,
           insert + "'tsv', 'Tab\tseparated\nvalues', 'text/tab-separated-values', 'T', "
                    "'Spreadsheet', 'Acme', '');\n"},
          {"utf-8", kAccented,
           insert + "'é', 'Été — accented UTF-8 «ü»', 'text/x-accent', 'T', 'Éditeur', "
                    "'Société Générale', 'www.exemple.fr');\n"},
          {"300 bytes", kLong,
           insert + "'long', '" + kLongText +
               "', 'application/x-long', 'B', 'App', 'Dev', "
               "'www.example.com');\n"},
          {"return and backslash", kReturn,
           insert + "'cr', 'line\r\nend', '', 'T', 'C:\\dir\\', '', 'https://x.example');\n"},
      });
}

// Attributes stand in double quotes, so apostrophes may stay raw, and so may the greater-than
// sign. Tab, line feed and carriage return must become character references, because an XML parser
// turns raw ones in an attribute value into spaces and the text would not come back unchanged.
TEST(XMLFormat, WritesOneRowWithEscapedAttributes) {
  ExpectRecordTexts(
      ExportFormat::kXML,
      {
          {"empty", kEmpty,
           " <ROW EXTENSION=\"\" DESCRIPTION=\"\" MIME_TYPE=\"\" DATA_TYPE=\"\" APPLICATION=\"\" "
           "DEVELOPER=\"\" WEBSITE=\"\"/>\n"},
          {"quoted", kQuoted,
           " <ROW EXTENSION=\"qt\" DESCRIPTION=\"it's quoted\" MIME_TYPE=\"text/x-quote\" "
           "DATA_TYPE=\"T\" APPLICATION=\"Quote &quot;Editor&quot;\" "
           "DEVELOPER=\"O'Brien &amp; Sons\" WEBSITE=\"www.example.com/?a=1&amp;b=&lt;2>\"/>\n"},
          {"markup", kMarkup,
           " <ROW EXTENSION=\"html\" DESCRIPTION=\"HTML page &lt;b>bold&lt;/b> &amp; more\" "
           "MIME_TYPE=\"text/html\" DATA_TYPE=\"T\" APPLICATION=\"Browser\" "
           "DEVELOPER=\"W3 &quot;Consortium&quot;\" WEBSITE=\"www.w3.example\"/>\n"},
          {"tab and line feed", kTabbed,
           " <ROW EXTENSION=\"tsv\" DESCRIPTION=\"Tab&#9;separated&#10;values\" "
           "MIME_TYPE=\"text/tab-separated-values\" DATA_TYPE=\"T\" APPLICATION=\"Spreadsheet\" "
           "DEVELOPER=\"Acme\" WEBSITE=\"\"/>\n"},
          {"return and backslash", kReturn,
           " <ROW EXTENSION=\"cr\" DESCRIPTION=\"line&#13;&#10;end\" MIME_TYPE=\"\" "
           "DATA_TYPE=\"T\" APPLICATION=\"C:\\dir\\\" DEVELOPER=\"\" "
           "WEBSITE=\"https://x.example\"/>\n"},
          {"utf-8", kAccented,
           " <ROW EXTENSION=\"é\" DESCRIPTION=\"Été — accented UTF-8 «ü»\" "
           "MIME_TYPE=\"text/x-accent\" DATA_TYPE=\"T\" APPLICATION=\"Éditeur\" "
           "DEVELOPER=\"Société Générale\" WEBSITE=\"www.exemple.fr\"/>\n"},
          {"300 bytes", kLong,
           " <ROW EXTENSION=\"long\" DESCRIPTION=\"" + kLongText +
               "\" "
               "MIME_TYPE=\"application/x-long\" DATA_TYPE=\"B\" APPLICATION=\"App\" "
               "DEVELOPER=\"Dev\" WEBSITE=\"www.example.com\"/>\n"},
      });
}

// What XML 1.0 cannot carry, and bytes that are not UTF-8, become U+FFFD in
// both markup formats, one for each character or stray byte, and are counted.
TEST(MarkupFormats, WhatXMLCannotCarryBecomesTheReplacementCharacterAndIsCounted) {
  // U+FFFD as its three UTF-8 bytes.
  const std::string r = "\xEF\xBF\xBD";
  // Malformed input counts by the byte, well-formed characters by the character. The overlong pair
  // gives 2 and the encoded surrogate 3, together 5, while U+FFFE and U+FFFF, three bytes each,
  // give 1 apiece. A U+FFFD already in the text is kept and not counted. The text with a NUL is
  // built with its length, 8, because a plain literal would end at the NUL.
  const struct {
    std::string text;
    std::string attribute;  // as an XML attribute; in HTML the same but for tab and line feed
    size_t replaced;
  } kCases[] = {
      {"clear\x1b[2J", "clear" + r + "[2J", 1},
      {"bell\a and \x01\x1f", "bell" + r + " and " + r + r, 3},
      {std::string("nul\0byte", 8), "nul" + r + "byte", 1},
      {"bad \xff\xfe", "bad " + r + r, 2},
      {"cut \xe2\x82", "cut " + r + r, 2},
      {"overlong \xc0\xaf, surrogate \xed\xa0\x80",
       "overlong " + r + r + ", surrogate " + r + r + r, 5},
      {"not characters \xef\xbf\xbe\xef\xbf\xbf", "not characters " + r + r, 2},
      {"kept: \xef\xbf\xbd \xc2\x9b \x7f \xf0\x9f\x98\x80 Schrödinger",
       "kept: \xef\xbf\xbd \xc2\x9b \x7f \xf0\x9f\x98\x80 Schrödinger", 0},
      {"& \x1b <\t\"\n", "&amp; " + r + " &lt;&#9;&quot;&#10;", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string xml;
    // The flag selects the XML attribute form, in which tab and line feed become references; with
    // false they stay raw. The count must be the same either way.
    EXPECT_EQ(AppendMarkupEscaped(c.text, true, xml), c.replaced);
    EXPECT_EQ(xml, c.attribute);
    std::string html;
    EXPECT_EQ(AppendMarkupEscaped(c.text, false, html), c.replaced);
    std::string expected = c.attribute;
    // Derives the HTML text from the attribute text by turning the two references back into
    // characters. Only the first match of each is replaced, which is enough while no case holds
    // more than one tab or one line feed.
    for (auto [reference, character] : {std::pair{"&#9;", "\t"}, {"&#10;", "\n"}})
      if (size_t at = expected.find(reference); at != std::string::npos)
        expected.replace(at, std::string(reference).size(), character);
    EXPECT_EQ(html, expected);
  }

  // A record counts each replaced character once, though HTML writes the web
  // site twice; the other formats copy every byte and replace nothing.
  const Item hostile = {{"esc", "clear\x1b[2J", "a/b\xff", "T", "", "", "www.\x01.example\xfe"}};
  for (const ExportFormatInfo& info : kExportFormats) {
    SCOPED_TRACE(info.name);
    std::string out;
    const size_t replaced = AppendExportRecord(info.format, TextsOfRecord(hostile), out);
    const bool markup = info.format == ExportFormat::kXML || info.format == ExportFormat::kHTML;
    // Four is one each from the description and the MIME type, and two from the web site.
    EXPECT_EQ(replaced, markup ? 4u : 0u);
    // The escape byte must be gone from the markup formats and still present in the others, so
    // both sides of the comparison change together.
    EXPECT_EQ(out.find('\x1b') == std::string::npos, markup);
  }
}

// The link goes where the window goes: an address without a scheme gets
// https://, one with http:// or https:// keeps it, and what is no address
// (nothing, or spaces) gets no link at all.
TEST(HTMLFormat, LinksOnlyToAnAddressAndNeverDoublesItsScheme) {
  // The ampersand case shows that the link target and the visible text are both escaped, each on
  // its own.
  const struct {
    std::string site;
    std::string cell;
  } kCases[] = {
      {"", ""},
      {"www.example.org", "<a href=\"https://www.example.org\">www.example.org</a>"},
      {"http://old.example", "<a href=\"http://old.example\">http://old.example</a>"},
      {"https://x.example/a?b=1&c",
       "<a href=\"https://x.example/a?b=1&amp;c\">https://x.example/a?b=1&amp;c</a>"},
      {"see the manual", "see the manual"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.site);
    std::string out;
    // The temporary Item lives until the end of this statement, so its texts exist for the whole
    // call.
    AppendExportRecord(ExportFormat::kHTML, TextsOfRecord(Item{{"x", "", "", "", "", "", c.site}}),
                       out);
    // The match runs from the opening of the last cell to the end of the row, so anything extra
    // around the link or text makes the search fail.
    EXPECT_NE(out.find("   <td bgcolor=\"#ffffff\" nowrap>" + c.cell + "</td>\n  </tr>\n"),
              std::string::npos)
        << out;
  }
}

// The bytes a format must write, kept in tests/export/fixtures as NAME.FORMAT;
// the HTML page's author and web address are the build's.
std::string Expected(const std::string& name, const ExportFormatInfo& format) {
  // Opened in binary mode so that line endings reach the comparison exactly as stored.
  std::ifstream in(
      std::string(MORVANE_SOURCE_DIR "/tests/export/fixtures/") + name + "." + format.name,
      std::ios::binary);
  // Does not stop the function: a missing fixture is reported by name here, and the empty text
  // returned then fails the comparison too.
  EXPECT_TRUE(in) << name << "." << format.name;
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  for (const auto& [placeholder, value] :
       {std::pair<std::string, std::string>{"@MORVANE_AUTHOR_NAME@", MORVANE_AUTHOR_NAME},
        {"@MORVANE_WEB_ADDRESS@", MORVANE_WEB_ADDRESS}}) {
    // The search resumes after the inserted value, so a value that contained its own placeholder
    // could not make the loop run forever.
    for (size_t at = bytes.find(placeholder); at != std::string::npos;
         at = bytes.find(placeholder, at + value.size()))
      bytes.replace(at, placeholder.size(), value);
  }
  return bytes;
}

// Guards against a format that needs a first record to open its output or a last one to close it.
TEST(ExportFormats, AnEmptyListGivesHeaderAndFooterOnly) {
  for (const ExportFormatInfo& info : kExportFormats) {
    SCOPED_TRACE(info.name);
    EXPECT_EQ(WholeFile(info.format, {}), Expected("empty", info));
  }
}

// Every case above in one file of each format; for HTML, whose rows are
// checked here alone, one table row a record with its cells escaped.
TEST(ExportFormats, AFileHoldsTheHeaderEachRecordInOrderAndTheFooter) {
  // The order is part of the expectation: the "records" fixtures hold these eight in the same
  // sequence.
  const std::vector<Item> items = {kEmpty,  kQuoted,   kComma, kTabbed,
                                   kMarkup, kAccented, kLong,  kReturn};
  for (const ExportFormatInfo& info : kExportFormats) {
    SCOPED_TRACE(info.name);
    EXPECT_EQ(WholeFile(info.format, items), Expected("records", info));
  }
}

// Compares addresses, not contents: both lookups and InfoOf must return the entry of
// kExportFormats itself. A duplicated code or name would fail too, as one of the two entries could
// not be found.
TEST(ExportFormats, MenuCodesAndNamesFindTheirFormat) {
  for (const ExportFormatInfo& info : kExportFormats) {
    EXPECT_EQ(FindExportFormat(info.code), &info);
    EXPECT_EQ(FindExportFormat(info.name), &info);
    EXPECT_EQ(&InfoOf(info.format), &info);
  }
  // An unknown code or name gives a null pointer, which callers have to check. No format answers
  // to CSV in capitals.
  EXPECT_EQ(FindExportFormat('Expt'), nullptr);
  EXPECT_EQ(FindExportFormat("CSV"), nullptr);
  // Pins HTML as the last entry of the table, so a new format has to go before it.
  EXPECT_EQ(kExportFormats.back().format, ExportFormat::kHTML);
}

}  // namespace
