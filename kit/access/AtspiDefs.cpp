/*
 * Translates names, roles, states and text positions between the kit's access types and AT-SPI,
 * with no state but an interface description parsed on first use. A node travels to the bus as an
 * object path made from its NodeName and comes back through the parser, so both must keep the same
 * field order. Roles and states go through constant tables. For text, TextOffsets indexes where
 * each UTF-8 character starts, Spans uses that index to cut the text into units, and SpanAt picks
 * one of them for a reply.
 */
#include "AtspiDefs.h"

#include <gio/gio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "View.h"
#include "Window.h"

namespace atspi {

// A const array at namespace scope would have internal linkage by itself; the extern declarations
// in the header, included first, make these visible to other sources. They are arrays, not
// pointers, so sizeof gives the length with its terminating NUL.
const char kPathPrefix[] = "/org/a11y/atspi/accessible/";
const char kRoot[] = "/org/a11y/atspi/accessible/root";
const char kNullPath[] = "/org/a11y/atspi/null";
const char kCachePath[] = "/org/a11y/atspi/cache";
const char kRegistryName[] = "org.a11y.atspi.Registry";

const char kAccessible[] = "org.a11y.atspi.Accessible";
const char kApplication[] = "org.a11y.atspi.Application";
const char kComponent[] = "org.a11y.atspi.Component";
const char kText[] = "org.a11y.atspi.Text";
const char kEditableText[] = "org.a11y.atspi.EditableText";
const char kAction[] = "org.a11y.atspi.Action";
const char kSelection[] = "org.a11y.atspi.Selection";
const char kValue[] = "org.a11y.atspi.Value";
const char kCache[] = "org.a11y.atspi.Cache";
const char kUnknownObject[] = "org.freedesktop.DBus.Error.UnknownObject";
const char kUnknownInterface[] = "org.freedesktop.DBus.Error.UnknownInterface";
const char kUnknownMethod[] = "org.freedesktop.DBus.Error.UnknownMethod";
const char kFailed[] = "org.freedesktop.DBus.Error.Failed";

// Window 12, view 5, part 0 and generation 0 give the prefix followed by "n12_5_0_0". ParsePath
// reads the four numbers back in this order.
std::string PathOf(const NodeName& name) {
  if (name.root)
    return kRoot;
  // The longest path fits: 27 bytes of prefix, the "n", three signed numbers of at most 11
  // characters, three underscores, 10 digits of generation and the NUL make 75.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%sn%d_%d_%d_%u", kPathPrefix, name.window, name.view,
                name.part, name.generation);
  return buffer;
}

// Undoes PathOf. The name is reset first, so a path refused early leaves it at its defaults, but
// one refused for its ids leaves the parsed numbers behind. The result has to be checked before
// the name is used.
bool ParsePath(const char* path, NodeName* name) {
  *name = NodeName();
  if (std::strcmp(path, kRoot) == 0) {
    name->root = true;
    return true;
  }
  // Less the NUL, so that path[prefix] is the character just after the prefix.
  const size_t prefix = sizeof kPathPrefix - 1;
  if (std::strncmp(path, kPathPrefix, prefix) != 0 || path[prefix] != 'n')
    return false;
  // Wider than the fields they end up in, so a number too large for 32 bits is still seen as too
  // large before it is narrowed. On overflow strtoll returns the largest long long, which the
  // limit below refuses as well.
  long long values[4];
  const char* p = path + prefix + 1;
  for (int i = 0; i < 4; i++) {
    char* end = nullptr;
    // strtoll alone would also take leading spaces, a sign or no digits at all; asking for a digit
    // first refuses "n-1_2_0_0" and "n_2_0_0".
    if (*p < '0' || *p > '9')
      return false;
    values[i] = std::strtoll(p, &end, 10);
    // The first three numbers must fit an int32 and end at an underscore. The fourth, the
    // generation, is unsigned and must end the path, so trailing text is refused.
    if (values[i] > (i == 3 ? 0xffffffffLL : 0x7fffffffLL) || *end != (i == 3 ? '\0' : '_'))
      return false;
    p = end + (i == 3 ? 0 : 1);
  }
  name->window = static_cast<int32>(values[0]);
  name->view = static_cast<int32>(values[1]);
  name->part = static_cast<int32>(values[2]);
  name->generation = static_cast<uint32>(values[3]);
  // Window and view ids start at 1. Part may be 0, which stands for the view itself.
  return name->window > 0 && name->view > 0;
}

// A view's own node keeps generation 0, so its path stays the same when its parts are renumbered.
// A part's path changes with each generation, so an old path can't come to mean a different part.
NodeName NameOf(const BWindow* window, access_node node) {
  NodeName name;
  name.window = window->AccessNode().view->AccessId();
  name.view = node.view->AccessId();
  name.part = node.part;
  if (node.part != 0) {
    access_info info;
    // Read from the view's own info, part 0. The Node constructor compares it with the info of the
    // part itself, so a view has to report one generation for all its parts.
    node.view->GetAccessInfo(0, &info);
    name.generation = info.generation;
  }
  return name;
}

namespace {

// The protocol's number and name for one role of the kit.
struct RoleEntry {
  uint32 number;
  const char* name;
};

// Indexed by access_role.
constexpr RoleEntry kRoles[] = {
    {0, "invalid"},       {23, "frame"},       {16, "dialog"},     {2, "alert"},
    {39, "panel"},        {20, "filler"},      {29, "label"},      {79, "entry"},
    {61, "text"},         {43, "push button"}, {11, "combo box"},  {33, "menu"},
    {35, "menu item"},    {50, "separator"},   {31, "list"},       {32, "list item"},
    {42, "progress bar"}, {49, "scroll pane"}, {48, "scroll bar"}, {27, "image"},
};
// This compares the count only, not the order: a new role must go into the table at the position
// of its enumerator, and if it comes after B_ACCESS_IMAGE the assertion must name it instead.
static_assert(sizeof kRoles / sizeof kRoles[0] == B_ACCESS_IMAGE + 1, "a role for every role");

// bit is a mask in the kit's states; number is a bit position in the protocol's 64-bit set, not a
// mask.
struct StateEntry {
  uint32 bit;
  uint32 number;
  const char* name;
};

// The order is free, as both readers search the whole table, but a kit bit should appear once,
// since StateName stops at the first match. Protocol states that have no kit bit of their own are
// added in StateWords.
constexpr StateEntry kStates[] = {
    {B_ACCESS_ENABLED, 8, "enabled"},
    {B_ACCESS_VISIBLE, 30, "visible"},
    {B_ACCESS_SHOWING, 25, "showing"},
    {B_ACCESS_FOCUSABLE, 11, "focusable"},
    {B_ACCESS_FOCUSED, 12, "focused"},
    {B_ACCESS_SELECTABLE, 22, "selectable"},
    {B_ACCESS_SELECTED, 23, "selected"},
    {B_ACCESS_CHECKED, 4, "checked"},
    {B_ACCESS_ACTIVE, 1, "active"},
    {B_ACCESS_MODAL, 16, "modal"},
    {B_ACCESS_EDITABLE, 7, "editable"},
    {B_ACCESS_READ_ONLY, 43, "read-only"},
    {B_ACCESS_SINGLE_LINE, 26, "single-line"},
    {B_ACCESS_MULTI_LINE, 17, "multi-line"},
    {B_ACCESS_SELECTABLE_TEXT, 38, "selectable-text"},
    {B_ACCESS_EXPANDABLE, 9, "expandable"},
    {B_ACCESS_EXPANDED, 10, "expanded"},
    {B_ACCESS_HAS_POPUP, 42, "has-popup"},
    {B_ACCESS_DEFAULT, 39, "is-default"},
    {B_ACCESS_PRESSED, 20, "pressed"},
    {B_ACCESS_VERTICAL, 29, "vertical"},
    {B_ACCESS_HORIZONTAL, 14, "horizontal"},
    {B_ACCESS_MANAGES_DESCENDANTS, 31, "manages-descendants"},
};
constexpr uint32 kSensitive = 24;  // goes with enabled
constexpr uint32 kCollapsed = 5;   // expandable and not expanded

// Number 30 is bit 30 of the first word; number 43 is bit 11 of the second. Numbers must stay
// below 64.
void SetBit(uint32 words[2], uint32 number) { words[number / 32] |= 1u << (number % 32); }

}  // namespace

// The role is the index itself and is not checked, so it must be an enumerator no greater than
// B_ACCESS_IMAGE. The same holds for RoleName.
uint32 RoleNumber(access_role role) { return kRoles[role].number; }

const char* RoleName(access_role role) { return kRoles[role].name; }

// Enabled and expandable together set bits 8 and 9 from the table, then 24 for sensitive and 5 for
// collapsed, which gives the words 0x01000320 and 0. Kit bits that the table lacks are dropped.
void StateWords(uint32 states, uint32 words[2]) {
  words[0] = words[1] = 0;
  for (const StateEntry& e : kStates)
    if (states & e.bit)
      SetBit(words, e.number);
  if (states & B_ACCESS_ENABLED)
    SetBit(words, kSensitive);
  // Lacking the expanded bit is not enough, or every plain label would be reported as collapsed.
  if ((states & B_ACCESS_EXPANDABLE) && !(states & B_ACCESS_EXPANDED))
    SetBit(words, kCollapsed);
}

// Compares for equality, so the argument must be exactly one bit; a mask of two bits finds
// nothing. Sensitive and collapsed have no kit bit and so can't be found here.
const char* StateName(uint32 state) {
  for (const StateEntry& e : kStates)
    if (e.bit == state)
      return e.name;
  return nullptr;
}

// --- interfaces -------------------------------------------------------------------

namespace {

// The interfaces served, as the protocol defines them.
const char kInterfacesXml[] = R"xml(<node>
<interface name="org.a11y.atspi.Accessible">
  <property name="Name" type="s" access="read"/>
  <property name="Description" type="s" access="read"/>
  <property name="Parent" type="(so)" access="read"/>
  <property name="ChildCount" type="i" access="read"/>
  <property name="Locale" type="s" access="read"/>
  <property name="AccessibleId" type="s" access="read"/>
  <method name="GetChildAtIndex"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="GetChildren"><arg direction="out" type="a(so)"/></method>
  <method name="GetIndexInParent"><arg direction="out" type="i"/></method>
  <method name="GetRelationSet"><arg direction="out" type="a(ua(so))"/></method>
  <method name="GetRole"><arg direction="out" type="u"/></method>
  <method name="GetRoleName"><arg direction="out" type="s"/></method>
  <method name="GetLocalizedRoleName"><arg direction="out" type="s"/></method>
  <method name="GetState"><arg direction="out" type="au"/></method>
  <method name="GetAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetApplication"><arg direction="out" type="(so)"/></method>
  <method name="GetInterfaces"><arg direction="out" type="as"/></method>
</interface>
<interface name="org.a11y.atspi.Application">
  <property name="ToolkitName" type="s" access="read"/>
  <property name="Version" type="s" access="read"/>
  <property name="AtspiVersion" type="s" access="read"/>
  <property name="Id" type="i" access="readwrite"/>
  <method name="GetLocale"><arg direction="in" type="u"/><arg direction="out" type="s"/></method>
</interface>
<interface name="org.a11y.atspi.Component">
  <method name="Contains"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="GetAccessibleAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="(so)"/></method>
  <method name="GetExtents"><arg direction="in" type="u"/><arg direction="out" type="(iiii)"/></method>
  <method name="GetPosition"><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetSize"><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetLayer"><arg direction="out" type="u"/></method>
  <method name="GetMDIZOrder"><arg direction="out" type="n"/></method>
  <method name="GrabFocus"><arg direction="out" type="b"/></method>
  <method name="GetAlpha"><arg direction="out" type="d"/></method>
  <method name="SetExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="SetPosition"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="SetSize"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="ScrollTo"><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="ScrollToPoint"><arg direction="in" type="u"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Text">
  <property name="CharacterCount" type="i" access="read"/>
  <property name="CaretOffset" type="i" access="read"/>
  <method name="GetStringAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="SetCaretOffset"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetTextBeforeOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAtOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetTextAfterOffset"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="s"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetCharacterAtOffset"><arg direction="in" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetAttributeValue"><arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="out" type="s"/></method>
  <method name="GetAttributes"><arg direction="in" type="i"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributes"><arg direction="out" type="a{ss}"/></method>
  <method name="GetCharacterExtents"><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetOffsetAtPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/></method>
  <method name="GetNSelections"><arg direction="out" type="i"/></method>
  <method name="GetSelection"><arg direction="in" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="AddSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="RemoveSelection"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="SetSelection"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="GetRangeExtents"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetBoundedRanges"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="in" type="u"/><arg direction="in" type="u"/><arg direction="out" type="a(iisv)"/></method>
  <method name="GetAttributeRun"><arg direction="in" type="i"/><arg direction="in" type="b"/><arg direction="out" type="a{ss}"/><arg direction="out" type="i"/><arg direction="out" type="i"/></method>
  <method name="GetDefaultAttributeSet"><arg direction="out" type="a{ss}"/></method>
  <method name="ScrollSubstringTo"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="out" type="b"/></method>
  <method name="ScrollSubstringToPoint"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="in" type="u"/><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.EditableText">
  <method name="SetTextContents"><arg direction="in" type="s"/><arg direction="out" type="b"/></method>
  <method name="InsertText"><arg direction="in" type="i"/><arg direction="in" type="s"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="CopyText"><arg direction="in" type="i"/><arg direction="in" type="i"/></method>
  <method name="CutText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="DeleteText"><arg direction="in" type="i"/><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="PasteText"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Action">
  <property name="NActions" type="i" access="read"/>
  <method name="GetDescription"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetLocalizedName"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetKeyBinding"><arg direction="in" type="i"/><arg direction="out" type="s"/></method>
  <method name="GetActions"><arg direction="out" type="a(sss)"/></method>
  <method name="DoAction"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Selection">
  <property name="NSelectedChildren" type="i" access="read"/>
  <method name="GetSelectedChild"><arg direction="in" type="i"/><arg direction="out" type="(so)"/></method>
  <method name="SelectChild"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="DeselectSelectedChild"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="IsChildSelected"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
  <method name="SelectAll"><arg direction="out" type="b"/></method>
  <method name="ClearSelection"><arg direction="out" type="b"/></method>
  <method name="DeselectChild"><arg direction="in" type="i"/><arg direction="out" type="b"/></method>
</interface>
<interface name="org.a11y.atspi.Value">
  <property name="MinimumValue" type="d" access="read"/>
  <property name="MaximumValue" type="d" access="read"/>
  <property name="MinimumIncrement" type="d" access="read"/>
  <property name="CurrentValue" type="d" access="readwrite"/>
  <property name="Text" type="s" access="read"/>
</interface>
<interface name="org.a11y.atspi.Cache">
  <method name="GetItems"><arg direction="out" type="a((so)(so)(so)iiassusau)"/></method>
</interface>
</node>)xml";

}  // namespace

// The static keeps the one reference for the life of the process, so callers must not release it.
// Malformed XML would give null, since no error is asked for. The signatures in the XML must agree
// with the replies built in AtspiNode.cpp: GetPosition has two out arguments and answers "(ii)",
// while GetExtents has a single struct and answers "((iiii))".
GDBusNodeInfo* Interfaces() {
  static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterfacesXml, nullptr);
  return info;
}

// --- text -----------------------------------------------------------------------

namespace {

// Bytes of the form 10xxxxxx continue a character: 0xA9 does, while 0xC3, which begins one, does
// not.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// Records each byte that is not a continuation. "aé" and a line feed take the bytes 61 C3 A9 0A,
// so the starts are 0, 1 and 3, then the size 4, which makes three characters.
TextOffsets::TextOffsets(const std::string& text) : fText(text) {
  for (size_t i = 0; i < text.size(); i++)
    if (!IsContinuation(text[i]))
      fStarts.push_back(static_cast<int32>(i));
  // The extra entry gives the last character an end and makes the offset just past the text valid.
  // Characters() subtracts it again, so an empty text holds one entry and counts 0.
  fStarts.push_back(static_cast<int32>(text.size()));
}

// With the starts 0, 1, 3, 4, character 2 is at byte 3, while 9 gives 4 and -1 gives 0.
int32 TextOffsets::ByteAt(int32 character) const {
  return fStarts[static_cast<size_t>(std::clamp(character, 0, Characters()))];
}

// A byte inside a character belongs to that character. With the starts 0, 1, 3 and byte 2,
// upper_bound stops at 3, index 2, and one less is character 1. A negative byte gives 0, and the
// size or more gives the character count, as for a caret after the last character.
int32 TextOffsets::CharacterAt(int32 byte) const {
  if (byte >= static_cast<int32>(fText.size()))
    return Characters();
  auto it = std::upper_bound(fStarts.begin(), fStarts.end() - 1, byte);
  return std::max(0, static_cast<int32>(it - fStarts.begin()) - 1);
}

// Both ends are clamped, and a reversed or empty range gives an empty string. A negative end is
// replaced before clamping, which would otherwise turn it into 0.
std::string TextOffsets::Slice(int32 start, int32 end) const {
  if (end < 0)
    end = Characters();
  int32 from = ByteAt(start), to = ByteAt(end);
  return to > from ? fText.substr(static_cast<size_t>(from), static_cast<size_t>(to - from))
                   : std::string();
}

int32 TextOffsets::CodePointAt(int32 character) const {
  if (character < 0 || character >= Characters())
    return 0;
  std::string bytes = Slice(character, character + 1);
  // GLib answers -1 for invalid bytes and -2 for a cut-off sequence. Both become U+FFFD, so broken
  // text still yields a character and isn't mistaken for the 0 that means out of range.
  gunichar c = g_utf8_get_char_validated(bytes.c_str(), static_cast<gssize>(bytes.size()));
  return c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) ? 0xFFFD
                                                                          : static_cast<int32>(c);
}

// Sentences are served as lines, and so is any value outside the protocol's range.
TextUnit UnitOfBoundary(uint32 boundary) {
  if (boundary == 1 || boundary == 2)
    return TextUnit::kWord;
  return boundary == 0 ? TextUnit::kCharacter : TextUnit::kLine;
}

// Sentence and paragraph, 2 and 4, fall to lines too. The numbering differs from the boundary
// types, where 2 still means a word.
TextUnit UnitOfGranularity(uint32 granularity) {
  if (granularity == 1)
    return TextUnit::kWord;
  return granularity == 0 ? TextUnit::kCharacter : TextUnit::kLine;
}

// The spans join without gaps. For "hi  you", a line feed and "x", words are {0,4}, {4,8} and
// {8,9}: both spaces go with "hi", and the line feed, being white space, with "you". Lines are
// {0,8} and {8,9}. Spaces before the first word form a span of their own, a line feed at the very
// end opens no further line, and an empty text has no spans.
std::vector<TextSpan> Spans(const std::string& text, TextUnit unit) {
  TextOffsets offsets(text);
  const int32 n = offsets.Characters();
  std::vector<TextSpan> spans;
  if (unit == TextUnit::kCharacter) {
    for (int32 i = 0; i < n; i++)
      spans.push_back({i, i + 1});
    return spans;
  }
  // A span ends after a line feed (lines), or where a word begins after a
  // space (words).
  int32 start = 0;
  for (int32 i = 1; i <= n; i++) {
    const int32 previous = offsets.CodePointAt(i - 1);
    // The end of the text closes the last span. It also cuts short the tests below, so the word
    // test doesn't look at a character past the end.
    bool ends = i == n;
    if (unit == TextUnit::kLine)
      ends = ends || previous == '\n';
    else
      ends = ends || (g_unichar_isspace(static_cast<gunichar>(previous)) &&
                      !g_unichar_isspace(static_cast<gunichar>(offsets.CodePointAt(i))));
    if (ends) {
      spans.push_back({start, i});
      start = i;
    }
  }
  return spans;
}

// Takes the first span that ends after the offset. In {0,4}, {4,8}, {8,9}, offset 4 is in the
// second; step -1 then gives {0,4} and step 1 gives {8,9}. An offset at or past the end starts
// from the last span, a negative one from the first.
TextSpan SpanAt(const std::vector<TextSpan>& spans, int32 offset, int step) {
  if (spans.empty())
    return {};
  int32 at = static_cast<int32>(spans.size()) - 1;
  for (int32 i = 0; i < static_cast<int32>(spans.size()); i++) {
    if (offset < spans[static_cast<size_t>(i)].end) {
      at = i;
      break;
    }
  }
  at += step;
  // Stepping off either end gives {0,0}, not the nearest span, so a client walking through the
  // text sees that it has run out.
  if (at < 0 || at >= static_cast<int32>(spans.size()))
    return {};
  return spans[static_cast<size_t>(at)];
}

}  // namespace atspi
