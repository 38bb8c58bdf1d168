// The XML data packet (ClientDataSet form) and the HTML page.
#ifndef MORVANE_EXPORT_MARKUPFORMATS_H
#define MORVANE_EXPORT_MARKUPFORMATS_H

#include <string>
#include <string_view>

#include "RecordTexts.h"

inline constexpr std::string_view kXMLHeader =
    "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
    "<DATAPACKET Version=\"2.0\">\n"
    "<METADATA>\n"
    " <FIELDS>\n"
    "  <FIELD attrname=\"EXTENSION\" fieldtype=\"string\" WIDTH=\"10\"/>\n"
    "  <FIELD attrname=\"DESCRIPTION\" fieldtype=\"string\" WIDTH=\"230\"/>\n"
    "  <FIELD attrname=\"MIME_TYPE\" fieldtype=\"string\" WIDTH=\"254\"/>\n"
    "  <FIELD attrname=\"DATA_TYPE\" fieldtype=\"string\" WIDTH=\"2\"/>\n"
    "  <FIELD attrname=\"APPLICATION\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
    "  <FIELD attrname=\"DEVELOPER\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
    "  <FIELD attrname=\"WEBSITE\" fieldtype=\"string\" WIDTH=\"230\"/>\n"
    " </FIELDS>\n"
    "</METADATA>\n"
    "<ROWDATA>\n";
// No line feed after the closing tag.
inline constexpr std::string_view kXMLFooter = "</ROWDATA>\n</DATAPACKET>";

// &, < and " as character references; with xmlAttribute also tab, line feed and
// carriage return, which XML readers would otherwise turn into spaces.
void AppendMarkupEscaped(std::string_view text, bool xmlAttribute, std::string& out);

inline void AppendXMLHeader(std::string& out) { out += kXMLHeader; }
void AppendXMLRecord(const RecordTexts& record, std::string& out);
inline void AppendXMLFooter(std::string& out) { out += kXMLFooter; }

// The page's head and footer carry the build's author name and web address.
void AppendHTMLHeader(std::string& out);
void AppendHTMLRecord(const RecordTexts& record, std::string& out);
void AppendHTMLFooter(std::string& out);

#endif
