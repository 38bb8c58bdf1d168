/*
 * Answers AT-SPI method calls and property reads about one node of a window. Constructing a Node
 * locks the window, finds the view and copies the node's access info; Call and Property then
 * choose a handler by interface name, and the handler builds the reply from that info and from the
 * view's parents and children. The lock lasts until the Node is destroyed. Handlers change nothing
 * themselves: Request posts a message to the window, so a reply of true means asked for, not done.
 * Null from a handler means that it doesn't know the name.
 */
#include "AtspiNode.h"

#include <gio/gio.h>

#include <algorithm>
#include <clocale>
#include <cstring>

#include "AtspiServer.h"
#include "DisplayBackend.h"
#include "Message.h"
#include "View.h"
#include "Window.h"

namespace atspi {
namespace {

// The bus name put into each reference to an object of ours, so SetBusName has to run before the
// first Ref.
std::string sBusName;

bool Is(const char* text, const char* name) { return std::strcmp(text, name) == 0; }

// The answers of GetLayer: the window's top node gets 7, the others 3.
constexpr uint32 kLayerWidget = 3;
constexpr uint32 kLayerWindow = 7;

// For an array type, a null builder makes an empty array. The result is meant for an "@a{ss}"
// slot, which takes over the floating value.
GVariant* EmptyAttributes() { return g_variant_new("a{ss}", nullptr); }

// Asks Has for each name, so the list can't disagree with what Has says elsewhere. Passing the
// builder to g_variant_new ends it, and it needs no clearing.
GVariant* InterfaceList(const access_info& info) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  for (const char* name :
       {kAccessible, kComponent, kText, kEditableText, kAction, kSelection, kValue})
    if (Has(info, name))
      g_variant_builder_add(&b, "s", name);
  return g_variant_new("(as)", &b);
}

}  // namespace

void SetBusName(const std::string& name) { sBusName = name; }

// An empty path, which is what Node::PathOf gives for a node without a view, becomes the null path
// but keeps our bus name. NullRef leaves the bus name empty as well.
GVariant* Ref(const std::string& path) {
  return g_variant_new("(so)", sBusName.c_str(), path.empty() ? kNullPath : path.c_str());
}

GVariant* NullRef() { return g_variant_new("(so)", "", kNullPath); }

// Both words are sent, low one first, even when the second is 0, because the state set is 64 bits
// wide.
GVariant* StateReply(uint32 states) {
  uint32 words[2];
  StateWords(states, words);
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("au"));
  g_variant_builder_add(&b, "u", words[0]);
  g_variant_builder_add(&b, "u", words[1]);
  return g_variant_new("(au)", &b);
}

// With a null argument setlocale only asks for the setting. The string belongs to the C library
// and a later setlocale may overwrite it, so it should be used at once.
const char* Locale() {
  const char* locale = std::setlocale(LC_MESSAGES, nullptr);
  return locale ? locale : "C";
}

// --- the node ---------------------------------------------------------------------

Node::Node(const NodeName& name, const BMessenger& messenger, bool* busy, int32 index)
    : windowIndex(index) {
  // busy is shared by the nodes made one after another: once one has timed out, the next try with
  // a timeout of 0, so a stuck window costs a single full wait and not one per node.
  status_t status = messenger.LockTargetWithTimeout(*busy ? 0 : kLockTimeout);
  if (status != B_OK) {
    *busy = fBusy = status == B_TIMED_OUT;
    // A timeout is reported as a failure that may pass; any other status means that the target is
    // gone and the object with it.
    Fail(status == B_TIMED_OUT ? kFailed : kUnknownObject,
         status == B_TIMED_OUT ? "The window is busy" : "The object does not exist");
    return;
  }
  *busy = false;
  BLooper* looper = nullptr;
  messenger.Target(&looper);
  window = dynamic_cast<BWindow*>(looper);
  if (!window) {
    // The destructor unlocks through window, which is null here, so the lock must be given back by
    // hand. From here on the destructor does it, also when the node isn't found.
    looper->Unlock();
    Fail(kUnknownObject, "The object does not exist");
    return;
  }
  view = window->FindAccessView(name.view);
  part = name.part;
  // The view's parts are numbered anew with each generation; the view
  // itself stays.
  if (!view || !view->GetAccessInfo(part, &info) ||
      (part != 0 && info.generation != name.generation) || info.role == B_ACCESS_NONE) {
    // The window stays locked although the node failed, until the destructor runs.
    Fail(kUnknownObject, "The object no longer exists");
    return;
  }
  // Set last, so it implies a locked window and a valid view, part and info, which the handlers
  // use without testing them.
  fReady = true;
}

// Releases the lock taken in the constructor, and the error if nobody took it. A Node must
// therefore not outlive the work on its reply, or the window stays blocked.
Node::~Node() {
  if (window)
    window->Unlock();
  if (fError)
    g_error_free(fError);
}

// The caller owns the error from then on and must free it; a second call returns null.
GError* Node::TakeError() {
  GError* e = fError;
  fError = nullptr;
  return e;
}

// Overwrites fError without freeing it, so it may run once per node. The constructor keeps to this
// by returning after each call.
void Node::Fail(const char* name, const char* text) {
  fError = g_dbus_error_new_for_dbus_error(name, text);
}

std::string Node::PathOf(access_node node) const {
  if (!node.view)
    return std::string();
  // Qualified, because the member of the same name hides the free function.
  return atspi::PathOf(NameOf(window, node));
}

bool Node::IsWindow() const { return part == 0 && view == window->AccessNode().view; }

// Converts the frame to window or screen coordinates, moves it relative to the parent if asked,
// and scales to display pixels last. An invalid frame gives a rectangle whose Width() + 1 and
// Height() + 1 are 0, so clients see an empty size.
BRect Node::Extents(access_node node, const access_info& nodeInfo, uint32 coordType) const {
  if (!nodeInfo.frame.IsValid())
    return BRect(0, 0, -1, -1);
  BRect r = coordType == kWindow ? node.view->ConvertToWindow(nodeInfo.frame)
                                 : node.view->ConvertToScreen(nodeInfo.frame);
  // The rectangle is in screen coordinates at this point, so the parent's screen corner is
  // subtracted: a node at 130,250 in a parent at 100,200 ends up at 30,50. Without a parent that
  // has a valid frame, the window's corner serves instead.
  if (coordType == kParent) {
    int32 index = 0;
    access_node parent = node.view->AccessParent(node.part, &index);
    access_info parentInfo;
    if (parent.view && parent.view->GetAccessInfo(parent.part, &parentInfo) &&
        parentInfo.frame.IsValid())
      r.OffsetBy(BPoint() - parent.view->ConvertToScreen(parentInfo.frame).LeftTop());
    else
      r.OffsetBy(BPoint() - window->Frame().LeftTop());
  }
  // The right and bottom edges are inclusive, so 1 is added before scaling and taken off after. At
  // scale 2 the edges 10 to 19, 10 wide, become 20 to 39, 20 wide; scaling 19 directly would give
  // 38 and lose a pixel.
  const float s = static_cast<float>(DisplayBackend::Scale());
  return BRect(r.left * s, r.top * s, (r.right + 1) * s - 1, (r.bottom + 1) * s - 1);
}

// Only posts, so the caller can answer while it still holds the lock. The message names the view
// by its id and not by a pointer, since the view may be gone by the time the window reads it.
void Node::Request(access_request request, int32 index, int32 start, int32 end,
                   const char* text) const {
  BMessage message(B_ACCESS_REQUEST);
  message.AddInt32("view", view->AccessId());
  message.AddInt32("part", part);
  message.AddInt32("request", request);
  message.AddInt32("index", index);
  message.AddInt32("start", start);
  message.AddInt32("end", end);
  // An empty string is still added, which keeps "set the text to nothing" apart from a request
  // that carries no text.
  if (text)
    message.AddString("text", text);
  window->PostMessage(&message);
}

// Each node has Accessible and Component; the rest depend on its info. EditableText goes by the
// role and not by the editable state, so a read-only entry offers it too and its edits answer
// false.
bool Has(const access_info& info, const char* interface) {
  if (Is(interface, kAccessible) || Is(interface, kComponent))
    return true;
  if (Is(interface, kText))
    return info.hasText;
  if (Is(interface, kEditableText))
    return info.role == B_ACCESS_ENTRY;
  if (Is(interface, kAction))
    return !info.actions.empty();
  if (Is(interface, kSelection))
    return info.selection;
  if (Is(interface, kValue))
    return info.hasValue;
  return false;
}

namespace {

// --- Accessible -------------------------------------------------------------------

GVariant* AccessibleProperty(Node& n, const char* property) {
  // Properties are returned as bare values, while method replies are tuples of their out
  // arguments.
  if (Is(property, "Name"))
    return g_variant_new_string(n.info.name.c_str());
  if (Is(property, "Description"))
    return g_variant_new_string(n.info.description.c_str());
  // A node without a parent, such as the window's top view, hangs under the application's root,
  // which ties the windows into one tree.
  if (Is(property, "Parent")) {
    int32 index = 0;
    access_node parent = n.view->AccessParent(n.part, &index);
    return Ref(parent.view ? n.PathOf(parent) : std::string(kRoot));
  }
  if (Is(property, "ChildCount"))
    return g_variant_new_int32(n.view->CountAccessChildren(n.part));
  if (Is(property, "Locale"))
    return g_variant_new_string(Locale());
  // Names belong to views, so a part has none. The test for null matters because
  // g_variant_new_string needs a string.
  if (Is(property, "AccessibleId"))
    return g_variant_new_string(n.part == 0 && n.view->Name() ? n.view->Name() : "");
  return nullptr;
}

// A relation is listed only if it has a target, so the array is empty for a node that neither is
// nor has a label. Each relation carries one target.
GVariant* Relations(Node& n) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(ua(so))"));
  auto add = [&](uint32 type, access_node target) {
    if (!target.view)
      return;
    GVariantBuilder targets;
    g_variant_builder_init(&targets, G_VARIANT_TYPE("a(so)"));
    g_variant_builder_add_value(&targets, Ref(n.PathOf(target)));
    g_variant_builder_add(&b, "(ua(so))", type, &targets);
  };
  add(kLabelFor, n.info.labelFor);
  add(kLabelledBy, n.info.labelledBy);
  return g_variant_new("(a(ua(so)))", &b);
}

GVariant* AccessibleCall(Node& n, const char* method, GVariant* parameters) {
  if (Is(method, "GetChildAtIndex")) {
    int32 index = 0;
    g_variant_get(parameters, "(i)", &index);
    // The index is passed on as it came; a child without a view means there is none there, and the
    // null reference is answered. "@(so)" in the format takes a finished value, where "(so)" would
    // expect two strings.
    access_node child = n.view->AccessChildAt(n.part, index);
    return g_variant_new("(@(so))", child.view ? Ref(n.PathOf(child)) : NullRef());
  }
  if (Is(method, "GetChildren")) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(so)"));
    for (int32 i = 0, count = n.view->CountAccessChildren(n.part); i < count; i++) {
      access_node child = n.view->AccessChildAt(n.part, i);
      if (child.view)
        g_variant_builder_add_value(&b, Ref(n.PathOf(child)));
    }
    return g_variant_new("(a(so))", &b);
  }
  if (Is(method, "GetIndexInParent")) {
    int32 index = -1;
    // Above the top view there is only the application, so its index is the window's place there,
    // given to the constructor. For other nodes AccessParent fills the index in.
    if (n.IsWindow())
      index = n.windowIndex;
    else
      n.view->AccessParent(n.part, &index);
    return g_variant_new("(i)", index);
  }
  if (Is(method, "GetRelationSet"))
    return Relations(n);
  if (Is(method, "GetRole"))
    return g_variant_new("(u)", RoleNumber(n.info.role));
  // Both calls give the same name from the role table; it isn't translated.
  if (Is(method, "GetRoleName") || Is(method, "GetLocalizedRoleName"))
    return g_variant_new("(s)", RoleName(n.info.role));
  if (Is(method, "GetState"))
    return StateReply(n.info.states);
  if (Is(method, "GetAttributes")) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{ss}"));
    // Marks a node whose changes should be read out without interrupting speech.
    if (n.info.live)
      g_variant_builder_add(&b, "{ss}", "live", "polite");
    return g_variant_new("(a{ss})", &b);
  }
  if (Is(method, "GetApplication"))
    return g_variant_new("(@(so))", Ref(kRoot));
  if (Is(method, "GetInterfaces"))
    return InterfaceList(n.info);
  return nullptr;
}

// --- Component ------------------------------------------------------------------

// The deepest node under the point (in the display's pixels), searching the
// children of `node` that contain it.
access_node NodeAt(Node& n, access_node node, int32 x, int32 y, uint32 coordType) {
  // Each round goes down one level. The limit ends the walk even if the children should ever form
  // a loop, which would otherwise hold the window's lock for good.
  for (int depth = 0; depth < 64; depth++) {
    access_node found;
    // All children are tried, since overlapping ones can share the point. One that isn't showing
    // is passed over along with everything below it.
    for (int32 i = 0, count = node.view->CountAccessChildren(node.part); i < count; i++) {
      access_node child = node.view->AccessChildAt(node.part, i);
      access_info info;
      if (!child.view || !child.view->GetAccessInfo(child.part, &info) ||
          !(info.states & B_ACCESS_SHOWING))
        continue;
      if (n.Extents(child, info, coordType).Contains(BPoint(x, y)))
        found = child;  // the last, drawn on top
    }
    // No child holds the point, so the node reached so far is the answer.
    if (!found.view)
      break;
    node = found;
  }
  return node;
}

GVariant* ComponentCall(Node& n, const char* method, GVariant* parameters) {
  // The edges are inclusive, hence the + 1 in width and height; a node with an invalid frame
  // answers 0, 0, 0, 0.
  if (Is(method, "GetExtents") || Is(method, "GetPosition")) {
    uint32 coordType = 0;
    g_variant_get(parameters, "(u)", &coordType);
    BRect r = n.Extents(n.Self(), n.info, coordType);
    int32 x = static_cast<int32>(r.left), y = static_cast<int32>(r.top);
    if (Is(method, "GetPosition"))
      return g_variant_new("(ii)", x, y);
    return g_variant_new("((iiii))", x, y, static_cast<int32>(r.Width() + 1),
                         static_cast<int32>(r.Height() + 1));
  }
  // The method takes no coordinate type, and none is needed, as the size is the same in each.
  if (Is(method, "GetSize")) {
    BRect r = n.Extents(n.Self(), n.info, kScreen);
    return g_variant_new("(ii)", static_cast<int32>(r.Width() + 1),
                         static_cast<int32>(r.Height() + 1));
  }
  if (Is(method, "Contains") || Is(method, "GetAccessibleAtPoint")) {
    int32 x = 0, y = 0;
    uint32 coordType = 0;
    g_variant_get(parameters, "(iiu)", &x, &y, &coordType);
    const bool inside = n.Extents(n.Self(), n.info, coordType).Contains(BPoint(x, y));
    if (Is(method, "Contains"))
      return g_variant_new("(b)", inside);
    // NodeAt tests children but not the node it starts from, so that test has to come first. With
    // the point inside and in no child, the node itself is returned.
    if (!inside)
      return g_variant_new("(@(so))", NullRef());
    return g_variant_new("(@(so))", Ref(n.PathOf(NodeAt(n, n.Self(), x, y, coordType))));
  }
  if (Is(method, "GetLayer"))
    return g_variant_new("(u)", n.IsWindow() ? kLayerWindow : kLayerWidget);
  if (Is(method, "GetMDIZOrder"))
    return g_variant_new("(n)", static_cast<gint16>(0));
  if (Is(method, "GetAlpha"))
    return g_variant_new("(d)", 1.0);
  if (Is(method, "GrabFocus")) {
    // A window can be given the focus whatever its top view's states say; other nodes must be
    // focusable.
    const bool can = n.IsWindow() || (n.info.states & B_ACCESS_FOCUSABLE);
    if (can)
      n.Request(B_ACCESS_GRAB_FOCUS);
    return g_variant_new("(b)", can);
  }
  // These are methods of the interface, so they answer false rather than null, which is kept for
  // unknown names.
  if (Is(method, "SetExtents") || Is(method, "SetPosition") || Is(method, "SetSize") ||
      Is(method, "ScrollTo") || Is(method, "ScrollToPoint"))
    return g_variant_new("(b)", FALSE);
  return nullptr;
}

// --- Text and EditableText ---------------------------------------------------------

bool SelectsText(const access_info& info) { return info.role == B_ACCESS_ENTRY; }

GVariant* TextProperty(Node& n, const char* property) {
  TextOffsets offsets(n.info.text);
  if (Is(property, "CharacterCount"))
    return g_variant_new_int32(offsets.Characters());
  // The kit's caret is a byte offset: in "aé" and a line feed, byte 3 is character 2. A negative
  // caret means none and has to be caught here, because CharacterAt would turn it into 0.
  if (Is(property, "CaretOffset"))
    return g_variant_new_int32(n.info.caret < 0 ? -1 : offsets.CharacterAt(n.info.caret));
  return nullptr;
}

// The empty span {0,0} from SpanAt comes out as an empty string with both offsets 0.
GVariant* SpanReply(const TextOffsets& offsets, TextSpan span) {
  return g_variant_new("(sii)", offsets.Slice(span.start, span.end).c_str(), span.start, span.end);
}

GVariant* TextCall(Node& n, const char* method, GVariant* parameters) {
  const std::string& text = n.info.text;
  TextOffsets offsets(text);
  const int32 count = offsets.Characters();
  if (Is(method, "GetText")) {
    int32 start = 0, end = 0;
    g_variant_get(parameters, "(ii)", &start, &end);
    // An end of -1, the usual way to ask for the whole text, is handled by Slice.
    return g_variant_new("(s)", offsets.Slice(start, end).c_str());
  }
  if (Is(method, "GetTextAtOffset") || Is(method, "GetTextBeforeOffset") ||
      Is(method, "GetTextAfterOffset")) {
    int32 offset = 0;
    uint32 boundary = 0;
    g_variant_get(parameters, "(iu)", &offset, &boundary);
    // The three methods differ only in which neighbour of the span at the offset they want.
    const int step = Is(method, "GetTextAtOffset") ? 0 : Is(method, "GetTextBeforeOffset") ? -1 : 1;
    return SpanReply(offsets, SpanAt(Spans(text, UnitOfBoundary(boundary)), offset, step));
  }
  if (Is(method, "GetStringAtOffset")) {
    int32 offset = 0;
    uint32 granularity = 0;
    g_variant_get(parameters, "(iu)", &offset, &granularity);
    TextUnit unit = UnitOfGranularity(granularity);
    // Spans keeps trailing spaces with the word; here they are cut off. In "hi  you", offset 1
    // finds {0,4} and answers "hi" with 0 and 2, and so does offset 3, on a space. A span of
    // nothing but spaces shrinks to an empty one at its start.
    TextSpan span = SpanAt(Spans(text, unit), offset, 0);
    // A word without the spaces after it.
    while (unit == TextUnit::kWord && span.end > span.start &&
           g_unichar_isspace(static_cast<gunichar>(offsets.CodePointAt(span.end - 1))))
      span.end--;
    return SpanReply(offsets, span);
  }
  if (Is(method, "GetCharacterAtOffset")) {
    int32 offset = 0;
    g_variant_get(parameters, "(i)", &offset);
    return g_variant_new("(i)", offsets.CodePointAt(offset));
  }
  if (Is(method, "GetAttributeValue"))
    return g_variant_new("(s)", "");
  // The text is described as one run without attributes, from 0 to its end, so a client stepping
  // from run to run finishes after one step.
  if (Is(method, "GetAttributes") || Is(method, "GetAttributeRun"))
    return g_variant_new("(@a{ss}ii)", EmptyAttributes(), 0, count);
  if (Is(method, "GetDefaultAttributes") || Is(method, "GetDefaultAttributeSet"))
    return g_variant_new("(@a{ss})", EmptyAttributes());
  if (Is(method, "GetCharacterExtents") || Is(method, "GetRangeExtents")) {
    // The node's box: characters are not measured one by one.
    GVariant* last = g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1);
    // The coordinate type is the last argument of both methods, whether one offset or two come
    // before it.
    BRect r = n.Extents(n.Self(), n.info, g_variant_get_uint32(last));
    // g_variant_get_child_value returns a reference of its own, which has to be dropped.
    g_variant_unref(last);
    return g_variant_new("(iiii)", static_cast<int32>(r.left), static_cast<int32>(r.top),
                         static_cast<int32>(r.Width() + 1), static_cast<int32>(r.Height() + 1));
  }
  if (Is(method, "GetOffsetAtPoint"))
    return g_variant_new("(i)", -1);
  // A null builder again makes an empty array.
  if (Is(method, "GetBoundedRanges"))
    return g_variant_new("(a(iisv))", nullptr);
  // There is one selection at most, with index 0, and equal ends mean that nothing is selected.
  const int32 selectionStart = offsets.CharacterAt(n.info.selectionStart);
  const int32 selectionEnd = offsets.CharacterAt(n.info.selectionEnd);
  if (Is(method, "GetNSelections"))
    return g_variant_new("(i)", selectionEnd > selectionStart ? 1 : 0);
  if (Is(method, "GetSelection")) {
    int32 index = 0;
    g_variant_get(parameters, "(i)", &index);
    if (index != 0 || selectionEnd <= selectionStart)
      return g_variant_new("(ii)", 0, 0);
    return g_variant_new("(ii)", selectionStart, selectionEnd);
  }
  // All four come down to selecting one range: a caret is an empty range, and removing the
  // selection is an empty range at the present caret. AddSelection has no index, so it stays 0 and
  // passes the test below.
  if (Is(method, "SetCaretOffset") || Is(method, "AddSelection") || Is(method, "SetSelection") ||
      Is(method, "RemoveSelection")) {
    int32 start = 0, end = 0, index = 0;
    if (Is(method, "AddSelection")) {
      g_variant_get(parameters, "(ii)", &start, &end);
    } else if (Is(method, "SetSelection")) {
      g_variant_get(parameters, "(iii)", &index, &start, &end);
    } else if (Is(method, "RemoveSelection")) {
      g_variant_get(parameters, "(i)", &index);
      start = end = offsets.CharacterAt(n.info.caret);
    } else {
      g_variant_get(parameters, "(i)", &start);
      end = start;
    }
    if (!SelectsText(n.info) || index != 0)
      return g_variant_new("(b)", FALSE);
    // Goes back from characters to the kit's bytes: in "aé" and a line feed, characters 1 to 2 are
    // bytes 1 to 3. ByteAt clamps offsets outside the text.
    n.Request(B_ACCESS_SELECT_TEXT, 0, offsets.ByteAt(start), offsets.ByteAt(end));
    return g_variant_new("(b)", TRUE);
  }
  if (Is(method, "ScrollSubstringTo") || Is(method, "ScrollSubstringToPoint"))
    return g_variant_new("(b)", FALSE);
  return nullptr;
}

GVariant* EditableTextCall(Node& n, const char* method, GVariant* parameters) {
  // CopyText has no out argument, so its reply is the empty tuple and not a boolean.
  if (Is(method, "CopyText"))
    return g_variant_new("()");
  if (Is(method, "CutText") || Is(method, "PasteText"))
    return g_variant_new("(b)", FALSE);
  const bool editable = n.info.states & B_ACCESS_EDITABLE;
  TextOffsets offsets(n.info.text);
  std::string text;
  // Each edit is worked out as the complete new text and sent as a single request to set it, so
  // the window needs no separate insert or delete.
  if (Is(method, "SetTextContents")) {
    const char* contents = "";
    // "&s" borrows the string from the parameters without copying; the assignment to text makes
    // the copy.
    g_variant_get(parameters, "(&s)", &contents);
    text = contents;
  } else if (Is(method, "InsertText")) {
    int32 position = 0, length = 0;
    const char* inserted = "";
    g_variant_get(parameters, "(i&si)", &position, &inserted, &length);
    std::string piece = inserted;
    TextOffsets pieceOffsets(piece);
    // The length counts characters, not bytes: "éa" with length 1 inserts "é". A negative length,
    // or one at least as long as the string, takes all of it.
    if (length >= 0 && length < pieceOffsets.Characters())
      piece = pieceOffsets.Slice(0, length);
    text = offsets.Slice(0, position) + piece + offsets.Slice(position, -1);
  } else if (Is(method, "DeleteText")) {
    int32 start = 0, end = 0;
    g_variant_get(parameters, "(ii)", &start, &end);
    text = offsets.Slice(0, start) + offsets.Slice(std::max(start, end), -1);
  } else {
    return nullptr;
  }
  if (editable)
    n.Request(B_ACCESS_SET_TEXT, 0, 0, 0, text.c_str());
  return g_variant_new("(b)", editable);
}

// --- Action, Selection, Value ------------------------------------------------------

GVariant* ActionCall(Node& n, const char* method, GVariant* parameters) {
  const std::vector<const char*>& actions = n.info.actions;
  // Handled before the index is read, since this call has no arguments and "(i)" would not match
  // its parameters. The other methods of the interface take one int.
  if (Is(method, "GetActions")) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(sss)"));
    for (const char* name : actions)
      g_variant_builder_add(&b, "(sss)", name, "", "");
    return g_variant_new("(a(sss))", &b);
  }
  int32 index = 0;
  g_variant_get(parameters, "(i)", &index);
  const bool valid = index >= 0 && index < static_cast<int32>(actions.size());
  if (Is(method, "DoAction")) {
    // A disabled node refuses its actions, though it still lists them.
    const bool can = valid && (n.info.states & B_ACCESS_ENABLED);
    if (can)
      n.Request(B_ACCESS_DO_ACTION, index);
    return g_variant_new("(b)", can);
  }
  // An index out of range gives an empty name, not an error.
  if (Is(method, "GetName") || Is(method, "GetLocalizedName"))
    return g_variant_new("(s)", valid ? actions[static_cast<size_t>(index)] : "");
  if (Is(method, "GetDescription") || Is(method, "GetKeyBinding"))
    return g_variant_new("(s)", "");
  return nullptr;
}

GVariant* SelectionCall(Node& n, const char* method, GVariant* parameters) {
  // The info holds one selected node at most. Its place among its siblings comes from AccessParent
  // and stays -1 when nothing is selected.
  const access_node selected = n.info.selected;
  int32 selectedIndex = -1;
  if (selected.view)
    selected.view->AccessParent(selected.part, &selectedIndex);
  // This and ClearSelection have no arguments, so they come before the index is read.
  if (Is(method, "SelectAll"))
    return g_variant_new("(b)", FALSE);
  if (Is(method, "ClearSelection")) {
    if (selected.view)
      n.Request(B_ACCESS_DESELECT_CHILD, selectedIndex);
    // True also when nothing was selected, as the selection is then already clear.
    return g_variant_new("(b)", TRUE);
  }
  int32 index = 0;
  g_variant_get(parameters, "(i)", &index);
  // Here and in DeselectSelectedChild the index counts the selected children, so only 0 can match.
  // Elsewhere it counts all children: with child 4 selected, GetSelectedChild(0) answers that
  // child and IsChildSelected(4) is true.
  if (Is(method, "GetSelectedChild"))
    return g_variant_new("(@(so))",
                         index == 0 && selected.view ? Ref(n.PathOf(selected)) : NullRef());
  if (Is(method, "IsChildSelected"))
    return g_variant_new("(b)", selected.view && index == selectedIndex);
  if (Is(method, "DeselectSelectedChild")) {
    const bool can = index == 0 && selected.view;
    // Turns the index among the selected into the index among all children, which is what the
    // request carries.
    if (can)
      n.Request(B_ACCESS_DESELECT_CHILD, selectedIndex);
    return g_variant_new("(b)", can);
  }
  if (Is(method, "SelectChild") || Is(method, "DeselectChild")) {
    const bool select = Is(method, "SelectChild");
    if (index >= 0)
      n.Request(select ? B_ACCESS_SELECT_CHILD : B_ACCESS_DESELECT_CHILD, index);
    return g_variant_new("(b)", index >= 0);
  }
  return nullptr;
}

GVariant* SelectionProperty(Node& n, const char* property) {
  if (Is(property, "NSelectedChildren"))
    return g_variant_new_int32(n.info.selected.view ? 1 : 0);
  return nullptr;
}

GVariant* ValueProperty(Node& n, const char* property) {
  if (Is(property, "MinimumValue"))
    return g_variant_new_double(n.info.minimum);
  if (Is(property, "MaximumValue"))
    return g_variant_new_double(n.info.maximum);
  if (Is(property, "MinimumIncrement"))
    return g_variant_new_double(0);
  if (Is(property, "CurrentValue"))
    return g_variant_new_double(n.info.value);
  if (Is(property, "Text"))
    return g_variant_new_string("");
  return nullptr;
}

}  // namespace

// Expects a node whose construction succeeded. The parameters must have the signature given in
// kInterfacesXml, since the handlers unpack them with fixed formats.
GVariant* Call(Node& n, const char* interface, const char* method, GVariant* parameters) {
  if (Is(interface, kAccessible))
    return AccessibleCall(n, method, parameters);
  if (Is(interface, kComponent))
    return ComponentCall(n, method, parameters);
  if (Is(interface, kText))
    return TextCall(n, method, parameters);
  if (Is(interface, kEditableText))
    return EditableTextCall(n, method, parameters);
  if (Is(interface, kAction))
    return ActionCall(n, method, parameters);
  if (Is(interface, kSelection))
    return SelectionCall(n, method, parameters);
  return nullptr;
}

// Component and EditableText declare no properties, so they end at the null below like an unknown
// interface.
GVariant* Property(Node& n, const char* interface, const char* property) {
  if (Is(interface, kAccessible))
    return AccessibleProperty(n, property);
  if (Is(interface, kText))
    return TextProperty(n, property);
  if (Is(interface, kAction) && Is(property, "NActions"))
    return g_variant_new_int32(static_cast<int32>(n.info.actions.size()));
  if (Is(interface, kSelection))
    return SelectionProperty(n, property);
  if (Is(interface, kValue))
    return ValueProperty(n, property);
  return nullptr;
}

}  // namespace atspi
