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
// carriage return, which XML readers would otherwise turn into spaces. Every
// character XML 1.0 cannot carry (the other C0 controls, U+FFFE, U+FFFF) and
// every byte that is not part of valid UTF-8 becomes U+FFFD, so that the file
// is always well-formed; returns how many were replaced.
size_t AppendMarkupEscaped(std::string_view text, bool xmlAttribute, std::string& out);

// The record writers return the number of characters replaced by U+FFFD.
inline void AppendXMLHeader(std::string& out) { out += kXMLHeader; }
size_t AppendXMLRecord(const RecordTexts& record, std::string& out);
inline void AppendXMLFooter(std::string& out) { out += kXMLFooter; }

// The page declares its encoding; its head and footer carry the build's author
// name and web address.
void AppendHTMLHeader(std::string& out);
size_t AppendHTMLRecord(const RecordTexts& record, std::string& out);
void AppendHTMLFooter(std::string& out);

#endif
