#include "AtspiServer.h"

#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstring>

#include "AtspiDefs.h"
#include "DisplayBackend.h"
#include "Message.h"
#include "View.h"
#include "Window.h"

namespace atspi {
namespace {

const char kAccessible[] = "org.a11y.atspi.Accessible";
const char kApplication[] = "org.a11y.atspi.Application";
const char kComponent[] = "org.a11y.atspi.Component";
const char kText[] = "org.a11y.atspi.Text";
const char kEditableText[] = "org.a11y.atspi.EditableText";
const char kAction[] = "org.a11y.atspi.Action";
const char kSelection[] = "org.a11y.atspi.Selection";
const char kValue[] = "org.a11y.atspi.Value";
const char kCache[] = "org.a11y.atspi.Cache";

bool Is(const char* method, const char* name) { return std::strcmp(method, name) == 0; }

const char kUnknownObject[] = "org.freedesktop.DBus.Error.UnknownObject";
const char kFailed[] = "org.freedesktop.DBus.Error.Failed";
const char kUnknownInterface[] = "org.freedesktop.DBus.Error.UnknownInterface";

constexpr uint32 kLayerWidget = 3;
constexpr uint32 kLayerWindow = 7;

struct WindowEntry {
  int32 id = 0;
  BMessenger messenger;
  bool busy = false;  // the last lock timed out
  // What the window's last events said it is.
  access_role role = B_ACCESS_FRAME;
  uint32 states = 0;
  std::string title;
};

// The state of the GLib thread.
std::atomic<bool> sConnected{false};
std::string sApplicationName;
std::function<void()> sFailed;
GCancellable* sCancel = nullptr;
GDBusConnection* sBus = nullptr;
guint sSubtree = 0;
guint sCacheObject = 0;
std::string sDesktopName = kRegistryName;
std::string sDesktopPath = kRoot;
int32 sApplicationId = 0;
std::vector<WindowEntry> sWindows;
std::string sFocusPath;
int32 sFocusWindow = 0;

const char* UniqueName() { return sBus ? g_dbus_connection_get_unique_name(sBus) : ""; }

GVariant* Ref(const std::string& path) {
  return g_variant_new("(so)", UniqueName(), path.empty() ? kNullPath : path.c_str());
}

GVariant* NullRef() { return g_variant_new("(so)", "", kNullPath); }

WindowEntry* FindWindow(int32 id) {
  for (WindowEntry& e : sWindows)
    if (e.id == id)
      return &e;
  return nullptr;
}

int32 WindowIndex(int32 id) {
  for (size_t i = 0; i < sWindows.size(); i++)
    if (sWindows[i].id == id)
      return static_cast<int32>(i);
  return -1;
}

std::string WindowPath(int32 id) {
  NodeName name;
  name.window = name.view = id;
  return PathOf(name);
}

// --- a node, its window locked ----------------------------------------------------

class Node {
 public:
  explicit Node(const NodeName& name) {
    WindowEntry* entry = FindWindow(name.window);
    if (!entry) {
      Fail(kUnknownObject, "The object does not exist");
      return;
    }
    status_t status = entry->messenger.LockTargetWithTimeout(entry->busy ? 0 : kLockTimeout);
    if (status != B_OK) {
      entry->busy = fBusy = status == B_TIMED_OUT;
      Fail(status == B_TIMED_OUT ? kFailed : kUnknownObject,
           status == B_TIMED_OUT ? "The window is busy" : "The object does not exist");
      return;
    }
    entry->busy = false;
    BLooper* looper = nullptr;
    entry->messenger.Target(&looper);
    window = dynamic_cast<BWindow*>(looper);
    if (!window) {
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
      Fail(kUnknownObject, "The object no longer exists");
      return;
    }
    fReady = true;
  }

  ~Node() {
    if (window)
      window->Unlock();
    if (fError)
      g_error_free(fError);
  }

  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  bool Ready() const { return fReady; }
  // The window could not be locked in time.
  bool Busy() const { return fBusy; }
  // Hands the error on to the caller.
  GError* TakeError() {
    GError* e = fError;
    fError = nullptr;
    return e;
  }

  std::string PathOf(access_node node) const {
    if (!node.view)
      return std::string();
    return atspi::PathOf(NameOf(window, node));
  }

  access_node Self() const { return {view, part}; }
  bool IsWindow() const { return part == 0 && view == window->AccessNode().view; }

  // The node's rectangle in the coordinates asked, in the display's pixels.
  BRect Extents(access_node node, const access_info& nodeInfo, uint32 coordType) const {
    if (!nodeInfo.frame.IsValid())
      return BRect(0, 0, -1, -1);
    BRect r = coordType == kWindow ? node.view->ConvertToWindow(nodeInfo.frame)
                                   : node.view->ConvertToScreen(nodeInfo.frame);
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
    const float s = static_cast<float>(DisplayBackend::Scale());
    return BRect(r.left * s, r.top * s, (r.right + 1) * s - 1, (r.bottom + 1) * s - 1);
  }

  // Queues a request to the window, handled on its thread like input.
  void Request(access_request request, int32 index = 0, int32 start = 0, int32 end = 0,
               const char* text = nullptr) const {
    BMessage message(B_ACCESS_REQUEST);
    message.AddInt32("view", view->AccessId());
    message.AddInt32("part", part);
    message.AddInt32("request", request);
    message.AddInt32("index", index);
    message.AddInt32("start", start);
    message.AddInt32("end", end);
    if (text)
      message.AddString("text", text);
    window->PostMessage(&message);
  }

  BWindow* window = nullptr;
  BView* view = nullptr;
  int32 part = 0;
  access_info info;

 private:
  void Fail(const char* name, const char* text) {
    fError = g_dbus_error_new_for_dbus_error(name, text);
  }

  bool fReady = false;
  bool fBusy = false;
  GError* fError = nullptr;
};

// What a busy window still answers about itself, as its last events left it;
// null for what needs the window.
const WindowEntry* BusyWindow(const NodeName& name, const char* interface) {
  if (name.view != name.window || name.part != 0 || std::strcmp(interface, kAccessible) != 0)
    return nullptr;
  return FindWindow(name.window);
}

GVariant* StateReply(uint32 states);

GVariant* BusyWindowCall(const WindowEntry& w, const char* method) {
  if (Is(method, "GetRole"))
    return g_variant_new("(u)", RoleNumber(w.role));
  if (Is(method, "GetRoleName") || Is(method, "GetLocalizedRoleName"))
    return g_variant_new("(s)", RoleName(w.role));
  if (Is(method, "GetState"))
    return StateReply(w.states);
  if (Is(method, "GetIndexInParent"))
    return g_variant_new("(i)", WindowIndex(w.id));
  if (Is(method, "GetRelationSet"))
    return g_variant_new("(a(ua(so)))", nullptr);
  if (Is(method, "GetAttributes"))
    return g_variant_new("(a{ss})", nullptr);
  if (Is(method, "GetApplication"))
    return g_variant_new("(@(so))", Ref(kRoot));
  if (Is(method, "GetInterfaces")) {
    static const char* const kWindowInterfaces[] = {kAccessible, kComponent, nullptr};
    return g_variant_new("(^as)", kWindowInterfaces);
  }
  return nullptr;
}

GVariant* BusyWindowProperty(const WindowEntry& w, const char* property) {
  if (std::strcmp(property, "Name") == 0)
    return g_variant_new_string(w.title.c_str());
  if (std::strcmp(property, "Description") == 0 || std::strcmp(property, "AccessibleId") == 0)
    return g_variant_new_string("");
  if (std::strcmp(property, "Parent") == 0)
    return Ref(kRoot);
  return nullptr;
}

bool Has(const access_info& info, const char* interface) {
  if (std::strcmp(interface, kAccessible) == 0 || std::strcmp(interface, kComponent) == 0)
    return true;
  if (std::strcmp(interface, kText) == 0)
    return info.hasText;
  if (std::strcmp(interface, kEditableText) == 0)
    return info.role == B_ACCESS_ENTRY;
  if (std::strcmp(interface, kAction) == 0)
    return !info.actions.empty();
  if (std::strcmp(interface, kSelection) == 0)
    return info.selection;
  if (std::strcmp(interface, kValue) == 0)
    return info.hasValue;
  return false;
}

GVariant* InterfaceList(const access_info* info) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  if (!info) {
    g_variant_builder_add(&b, "s", kAccessible);
    g_variant_builder_add(&b, "s", kApplication);
  } else {
    for (const char* name :
         {kAccessible, kComponent, kText, kEditableText, kAction, kSelection, kValue})
      if (Has(*info, name))
        g_variant_builder_add(&b, "s", name);
  }
  return g_variant_new("(as)", &b);
}

GVariant* EmptyAttributes() { return g_variant_new("a{ss}", nullptr); }

GVariant* StateReply(uint32 states) {
  uint32 words[2];
  StateWords(states, words);
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("au"));
  g_variant_builder_add(&b, "u", words[0]);
  g_variant_builder_add(&b, "u", words[1]);
  return g_variant_new("(au)", &b);
}

const char* Locale() {
  const char* locale = std::setlocale(LC_MESSAGES, nullptr);
  return locale ? locale : "C";
}

// --- the application -----------------------------------------------------------

GVariant* RootProperty(const char* property) {
  if (std::strcmp(property, "Name") == 0)
    return g_variant_new_string(sApplicationName.c_str());
  if (std::strcmp(property, "Description") == 0 || std::strcmp(property, "AccessibleId") == 0)
    return g_variant_new_string("");
  if (std::strcmp(property, "Parent") == 0)
    return g_variant_new("(so)", sDesktopName.c_str(), sDesktopPath.c_str());
  if (std::strcmp(property, "ChildCount") == 0)
    return g_variant_new_int32(static_cast<int32>(sWindows.size()));
  if (std::strcmp(property, "Locale") == 0)
    return g_variant_new_string(Locale());
  if (std::strcmp(property, "ToolkitName") == 0)
    return g_variant_new_string("Morvane kit");
  if (std::strcmp(property, "Version") == 0)
    return g_variant_new_string("1.0");
  if (std::strcmp(property, "AtspiVersion") == 0)
    return g_variant_new_string("2.1");
  if (std::strcmp(property, "Id") == 0)
    return g_variant_new_int32(sApplicationId);
  return nullptr;
}

GVariant* RootCall(const char* method, GVariant* parameters) {
  if (Is(method, "GetChildAtIndex")) {
    int32 index = 0;
    g_variant_get(parameters, "(i)", &index);
    if (index < 0 || index >= static_cast<int32>(sWindows.size()))
      return g_variant_new("(@(so))", NullRef());
    return g_variant_new("(@(so))", Ref(WindowPath(sWindows[static_cast<size_t>(index)].id)));
  }
  if (Is(method, "GetChildren")) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(so)"));
    for (const WindowEntry& e : sWindows)
      g_variant_builder_add_value(&b, Ref(WindowPath(e.id)));
    return g_variant_new("(a(so))", &b);
  }
  if (Is(method, "GetIndexInParent"))
    return g_variant_new("(i)", -1);
  if (Is(method, "GetRelationSet"))
    return g_variant_new("(a(ua(so)))", nullptr);
  if (Is(method, "GetRole"))
    return g_variant_new("(u)", kApplicationRole);
  if (Is(method, "GetRoleName") || Is(method, "GetLocalizedRoleName"))
    return g_variant_new("(s)", "application");
  if (Is(method, "GetState"))
    return StateReply(0);
  if (Is(method, "GetAttributes"))
    return g_variant_new("(@a{ss})", EmptyAttributes());
  if (Is(method, "GetApplication"))
    return g_variant_new("(@(so))", Ref(kRoot));
  if (Is(method, "GetInterfaces"))
    return InterfaceList(nullptr);
  if (Is(method, "GetLocale"))
    return g_variant_new("(s)", Locale());
  return nullptr;
}

// --- Accessible -------------------------------------------------------------------

GVariant* AccessibleProperty(Node& n, const char* property) {
  if (std::strcmp(property, "Name") == 0)
    return g_variant_new_string(n.info.name.c_str());
  if (std::strcmp(property, "Description") == 0)
    return g_variant_new_string(n.info.description.c_str());
  if (std::strcmp(property, "Parent") == 0) {
    int32 index = 0;
    access_node parent = n.view->AccessParent(n.part, &index);
    return Ref(parent.view ? n.PathOf(parent) : std::string(kRoot));
  }
  if (std::strcmp(property, "ChildCount") == 0)
    return g_variant_new_int32(n.view->CountAccessChildren(n.part));
  if (std::strcmp(property, "Locale") == 0)
    return g_variant_new_string(Locale());
  if (std::strcmp(property, "AccessibleId") == 0)
    return g_variant_new_string(n.part == 0 && n.view->Name() ? n.view->Name() : "");
  return nullptr;
}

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
    if (n.IsWindow())
      index = WindowIndex(n.window->AccessNode().view->AccessId());
    else
      n.view->AccessParent(n.part, &index);
    return g_variant_new("(i)", index);
  }
  if (Is(method, "GetRelationSet"))
    return Relations(n);
  if (Is(method, "GetRole"))
    return g_variant_new("(u)", RoleNumber(n.info.role));
  if (Is(method, "GetRoleName") || Is(method, "GetLocalizedRoleName"))
    return g_variant_new("(s)", RoleName(n.info.role));
  if (Is(method, "GetState"))
    return StateReply(n.info.states);
  if (Is(method, "GetAttributes")) {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{ss}"));
    if (n.info.live)
      g_variant_builder_add(&b, "{ss}", "live", "polite");
    return g_variant_new("(a{ss})", &b);
  }
  if (Is(method, "GetApplication"))
    return g_variant_new("(@(so))", Ref(kRoot));
  if (Is(method, "GetInterfaces"))
    return InterfaceList(&n.info);
  return nullptr;
}

// --- Component ------------------------------------------------------------------

// The deepest node under the point (in the display's pixels), searching the
// children of `node` that contain it.
access_node NodeAt(Node& n, access_node node, int32 x, int32 y, uint32 coordType) {
  for (int depth = 0; depth < 64; depth++) {
    access_node found;
    for (int32 i = 0, count = node.view->CountAccessChildren(node.part); i < count; i++) {
      access_node child = node.view->AccessChildAt(node.part, i);
      access_info info;
      if (!child.view || !child.view->GetAccessInfo(child.part, &info) ||
          !(info.states & B_ACCESS_SHOWING))
        continue;
      if (n.Extents(child, info, coordType).Contains(BPoint(x, y)))
        found = child;  // the last, drawn on top
    }
    if (!found.view)
      break;
    node = found;
  }
  return node;
}

GVariant* ComponentCall(Node& n, const char* method, GVariant* parameters) {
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
    const bool can = n.IsWindow() || (n.info.states & B_ACCESS_FOCUSABLE);
    if (can)
      n.Request(B_ACCESS_GRAB_FOCUS);
    return g_variant_new("(b)", can);
  }
  if (Is(method, "SetExtents") || Is(method, "SetPosition") || Is(method, "SetSize") ||
      Is(method, "ScrollTo") || Is(method, "ScrollToPoint"))
    return g_variant_new("(b)", FALSE);
  return nullptr;
}

// --- Text and EditableText ---------------------------------------------------------

bool SelectsText(const access_info& info) { return info.role == B_ACCESS_ENTRY; }

GVariant* TextProperty(Node& n, const char* property) {
  TextOffsets offsets(n.info.text);
  if (std::strcmp(property, "CharacterCount") == 0)
    return g_variant_new_int32(offsets.Characters());
  if (std::strcmp(property, "CaretOffset") == 0)
    return g_variant_new_int32(n.info.caret < 0 ? -1 : offsets.CharacterAt(n.info.caret));
  return nullptr;
}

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
    return g_variant_new("(s)", offsets.Slice(start, end).c_str());
  }
  if (Is(method, "GetTextAtOffset") || Is(method, "GetTextBeforeOffset") ||
      Is(method, "GetTextAfterOffset")) {
    int32 offset = 0;
    uint32 boundary = 0;
    g_variant_get(parameters, "(iu)", &offset, &boundary);
    const int step = Is(method, "GetTextAtOffset") ? 0 : Is(method, "GetTextBeforeOffset") ? -1 : 1;
    return SpanReply(offsets, SpanAt(Spans(text, UnitOfBoundary(boundary)), offset, step));
  }
  if (Is(method, "GetStringAtOffset")) {
    int32 offset = 0;
    uint32 granularity = 0;
    g_variant_get(parameters, "(iu)", &offset, &granularity);
    TextUnit unit = UnitOfGranularity(granularity);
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
  if (Is(method, "GetAttributes") || Is(method, "GetAttributeRun"))
    return g_variant_new("(@a{ss}ii)", EmptyAttributes(), 0, count);
  if (Is(method, "GetDefaultAttributes") || Is(method, "GetDefaultAttributeSet"))
    return g_variant_new("(@a{ss})", EmptyAttributes());
  if (Is(method, "GetCharacterExtents") || Is(method, "GetRangeExtents")) {
    // The node's box: characters are not measured one by one.
    GVariant* last = g_variant_get_child_value(parameters, g_variant_n_children(parameters) - 1);
    BRect r = n.Extents(n.Self(), n.info, g_variant_get_uint32(last));
    g_variant_unref(last);
    return g_variant_new("(iiii)", static_cast<int32>(r.left), static_cast<int32>(r.top),
                         static_cast<int32>(r.Width() + 1), static_cast<int32>(r.Height() + 1));
  }
  if (Is(method, "GetOffsetAtPoint"))
    return g_variant_new("(i)", -1);
  if (Is(method, "GetBoundedRanges"))
    return g_variant_new("(a(iisv))", nullptr);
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
    n.Request(B_ACCESS_SELECT_TEXT, 0, offsets.ByteAt(start), offsets.ByteAt(end));
    return g_variant_new("(b)", TRUE);
  }
  if (Is(method, "ScrollSubstringTo") || Is(method, "ScrollSubstringToPoint"))
    return g_variant_new("(b)", FALSE);
  return nullptr;
}

GVariant* EditableTextCall(Node& n, const char* method, GVariant* parameters) {
  if (Is(method, "CopyText"))
    return g_variant_new("()");
  if (Is(method, "CutText") || Is(method, "PasteText"))
    return g_variant_new("(b)", FALSE);
  const bool editable = n.info.states & B_ACCESS_EDITABLE;
  TextOffsets offsets(n.info.text);
  std::string text;
  if (Is(method, "SetTextContents")) {
    const char* contents = "";
    g_variant_get(parameters, "(&s)", &contents);
    text = contents;
  } else if (Is(method, "InsertText")) {
    int32 position = 0, length = 0;
    const char* inserted = "";
    g_variant_get(parameters, "(i&si)", &position, &inserted, &length);
    std::string piece = inserted;
    TextOffsets pieceOffsets(piece);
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
    const bool can = valid && (n.info.states & B_ACCESS_ENABLED);
    if (can)
      n.Request(B_ACCESS_DO_ACTION, index);
    return g_variant_new("(b)", can);
  }
  if (Is(method, "GetName") || Is(method, "GetLocalizedName"))
    return g_variant_new("(s)", valid ? actions[static_cast<size_t>(index)] : "");
  if (Is(method, "GetDescription") || Is(method, "GetKeyBinding"))
    return g_variant_new("(s)", "");
  return nullptr;
}

GVariant* SelectionCall(Node& n, const char* method, GVariant* parameters) {
  const access_node selected = n.info.selected;
  int32 selectedIndex = -1;
  if (selected.view)
    selected.view->AccessParent(selected.part, &selectedIndex);
  if (Is(method, "SelectAll"))
    return g_variant_new("(b)", FALSE);
  if (Is(method, "ClearSelection")) {
    if (selected.view)
      n.Request(B_ACCESS_DESELECT_CHILD, selectedIndex);
    return g_variant_new("(b)", TRUE);
  }
  int32 index = 0;
  g_variant_get(parameters, "(i)", &index);
  if (Is(method, "GetSelectedChild"))
    return g_variant_new("(@(so))",
                         index == 0 && selected.view ? Ref(n.PathOf(selected)) : NullRef());
  if (Is(method, "IsChildSelected"))
    return g_variant_new("(b)", selected.view && index == selectedIndex);
  if (Is(method, "DeselectSelectedChild")) {
    const bool can = index == 0 && selected.view;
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
  if (std::strcmp(property, "NSelectedChildren") == 0)
    return g_variant_new_int32(n.info.selected.view ? 1 : 0);
  return nullptr;
}

GVariant* ValueProperty(Node& n, const char* property) {
  if (std::strcmp(property, "MinimumValue") == 0)
    return g_variant_new_double(n.info.minimum);
  if (std::strcmp(property, "MaximumValue") == 0)
    return g_variant_new_double(n.info.maximum);
  if (std::strcmp(property, "MinimumIncrement") == 0)
    return g_variant_new_double(0);
  if (std::strcmp(property, "CurrentValue") == 0)
    return g_variant_new_double(n.info.value);
  if (std::strcmp(property, "Text") == 0)
    return g_variant_new_string("");
  return nullptr;
}

// --- dispatch ---------------------------------------------------------------------

void ReturnError(GDBusMethodInvocation* invocation, const char* name, const char* text) {
  g_dbus_method_invocation_return_dbus_error(invocation, name, text);
}

void MethodCall(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                gpointer) {
  NodeName name;
  if (!ParsePath(path, &name)) {
    ReturnError(invocation, kUnknownObject, "No such object");
    return;
  }
  GVariant* reply = nullptr;
  if (name.root) {
    reply = RootCall(method, parameters);
  } else {
    Node n(name);
    if (!n.Ready()) {
      const WindowEntry* busy = n.Busy() ? BusyWindow(name, interface) : nullptr;
      if (GVariant* answer = busy ? BusyWindowCall(*busy, method) : nullptr)
        g_dbus_method_invocation_return_value(invocation, answer);
      else
        g_dbus_method_invocation_take_error(invocation, n.TakeError());
      return;
    }
    if (!Has(n.info, interface)) {
      ReturnError(invocation, kUnknownInterface, "The object does not have this interface");
      return;
    }
    if (std::strcmp(interface, kAccessible) == 0)
      reply = AccessibleCall(n, method, parameters);
    else if (std::strcmp(interface, kComponent) == 0)
      reply = ComponentCall(n, method, parameters);
    else if (std::strcmp(interface, kText) == 0)
      reply = TextCall(n, method, parameters);
    else if (std::strcmp(interface, kEditableText) == 0)
      reply = EditableTextCall(n, method, parameters);
    else if (std::strcmp(interface, kAction) == 0)
      reply = ActionCall(n, method, parameters);
    else if (std::strcmp(interface, kSelection) == 0)
      reply = SelectionCall(n, method, parameters);
  }
  if (reply)
    g_dbus_method_invocation_return_value(invocation, reply);
  else
    ReturnError(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "No such method");
}

GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar* interface,
                      const gchar* property, GError** error, gpointer) {
  NodeName name;
  GVariant* value = nullptr;
  if (!ParsePath(path, &name)) {
    g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "No such object");
    return nullptr;
  }
  if (name.root) {
    value = RootProperty(property);
  } else {
    Node n(name);
    if (!n.Ready()) {
      const WindowEntry* busy = n.Busy() ? BusyWindow(name, interface) : nullptr;
      if (GVariant* answer = busy ? BusyWindowProperty(*busy, property) : nullptr)
        return answer;
      *error = n.TakeError();
      return nullptr;
    }
    if (Has(n.info, interface)) {
      if (std::strcmp(interface, kAccessible) == 0)
        value = AccessibleProperty(n, property);
      else if (std::strcmp(interface, kText) == 0)
        value = TextProperty(n, property);
      else if (std::strcmp(interface, kAction) == 0)
        value = g_variant_new_int32(static_cast<int32>(n.info.actions.size()));
      else if (std::strcmp(interface, kSelection) == 0)
        value = SelectionProperty(n, property);
      else if (std::strcmp(interface, kValue) == 0)
        value = ValueProperty(n, property);
    }
  }
  if (!value)
    g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No such property");
  return value;
}

gboolean SetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
                     const gchar* property, GVariant* value, GError** error, gpointer) {
  if (std::strcmp(path, kRoot) == 0 && std::strcmp(property, "Id") == 0) {
    sApplicationId = g_variant_get_int32(value);
    return TRUE;
  }
  g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY,
                      "The property cannot be set");
  return FALSE;
}

const GDBusInterfaceVTable kVTable = {MethodCall, GetProperty, SetProperty, {nullptr}};

gchar** Enumerate(GDBusConnection*, const gchar*, const gchar*, gpointer) {
  gchar** nodes = g_new0(gchar*, 2);
  nodes[0] = g_strdup("root");
  return nodes;
}

// Every node is described with every interface; GetInterfaces tells which
// a node has, and calls on the others fail.
GDBusInterfaceInfo** Introspect(GDBusConnection*, const gchar*, const gchar*, const gchar* node,
                                gpointer) {
  GDBusInterfaceInfo** all = Interfaces()->interfaces;
  size_t count = 0;
  while (all[count])
    count++;
  GPtrArray* list = g_ptr_array_new();
  for (size_t i = 0; i < count; i++) {
    const char* name = all[i]->name;
    if (std::strcmp(name, kCache) == 0)
      continue;
    if (std::strcmp(name, kApplication) == 0 && (!node || std::strcmp(node, "root") != 0))
      continue;
    g_ptr_array_add(list, g_dbus_interface_info_ref(all[i]));
  }
  g_ptr_array_add(list, nullptr);
  return reinterpret_cast<GDBusInterfaceInfo**>(g_ptr_array_free(list, FALSE));
}

const GDBusInterfaceVTable* Dispatch(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar*, gpointer*, gpointer) {
  return &kVTable;
}

const GDBusSubtreeVTable kSubtreeVTable = {Enumerate, Introspect, Dispatch, {nullptr}};

// The cache of the protocol, for clients that fill theirs at once: empty,
// as every answer is asked of the views when it is wanted.
void CacheCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
               GDBusMethodInvocation* invocation, gpointer) {
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(a((so)(so)(so)iiassusau))", nullptr));
}

const GDBusInterfaceVTable kCacheVTable = {CacheCall, nullptr, nullptr, {nullptr}};

// --- events ----------------------------------------------------------------------

void Emit(const std::string& path, const char* interface, const char* member,
          const std::string& detail, int32 detail1, int32 detail2, GVariant* data) {
  if (!sBus) {
    g_variant_unref(g_variant_ref_sink(data));
    return;
  }
  std::string full = std::string("org.a11y.atspi.Event.") + interface;
  g_dbus_connection_emit_signal(
      sBus, nullptr, path.c_str(), full.c_str(), member,
      g_variant_new("(siiva{sv})", detail.c_str(), detail1, detail2, data, nullptr), nullptr);
}

void EmitFocus(const std::string& path, bool focused) {
  Emit(path, "Object", "StateChanged", "focused", focused ? 1 : 0, 0, g_variant_new_int32(0));
  if (focused)
    Emit(path, "Focus", "Focus", "", 0, 0, g_variant_new_int32(0));
}

GVariant* DataOf(const BusEvent& e) {
  switch (e.data) {
    case BusEvent::kText:
      return g_variant_new_string(e.text.c_str());
    case BusEvent::kNumber:
      return g_variant_new_double(e.number);
    case BusEvent::kObject:
      return Ref(e.text);
    case BusEvent::kNoData:
      break;
  }
  return g_variant_new_int32(0);
}

void WindowShown(const BusEvent& e) {
  if (FindWindow(e.window))
    return;
  WindowEntry entry;
  entry.id = e.window;
  entry.messenger = e.messenger;
  sWindows.push_back(entry);
  const std::string path = WindowPath(e.window);
  Emit(kRoot, "Object", "ChildrenChanged", "add", static_cast<int32>(sWindows.size()) - 1, 0,
       Ref(path));
  Emit(path, "Window", "Create", "", 0, 0, g_variant_new_string(""));
}

void WindowGone(const BusEvent& e) {
  const int32 index = WindowIndex(e.window);
  if (index < 0)
    return;
  sWindows.erase(sWindows.begin() + index);
  const std::string path = WindowPath(e.window);
  if (sFocusWindow == e.window) {
    sFocusPath.clear();
    sFocusWindow = 0;
  }
  Emit(kRoot, "Object", "ChildrenChanged", "remove", index, 0, Ref(path));
  Emit(path, "Window", "Destroy", "", 0, 0, g_variant_new_string(""));
}

// --- connecting ------------------------------------------------------------------

void Fail(GError* error) {
  if (error)
    g_error_free(error);
  const bool cancelled = sCancel && g_cancellable_is_cancelled(sCancel);
  Disconnect();
  if (!cancelled && sFailed)
    sFailed();
}

void Embedded(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (!reply) {
    Fail(error);
    return;
  }
  const char* name = nullptr;
  const char* path = nullptr;
  g_variant_get(reply, "((&s&o))", &name, &path);
  sDesktopName = name;
  sDesktopPath = path;
  g_variant_unref(reply);
  sConnected = true;
}

void BusOpened(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
  if (!bus) {
    Fail(error);
    return;
  }
  sBus = bus;
  g_dbus_connection_set_exit_on_close(sBus, FALSE);
  sSubtree = g_dbus_connection_register_subtree(sBus, "/org/a11y/atspi/accessible", &kSubtreeVTable,
                                                G_DBUS_SUBTREE_FLAGS_DISPATCH_TO_UNENUMERATED_NODES,
                                                nullptr, nullptr, &error);
  if (sSubtree != 0)
    sCacheObject = g_dbus_connection_register_object(
        sBus, kCachePath, g_dbus_node_info_lookup_interface(Interfaces(), kCache), &kCacheVTable,
        nullptr, nullptr, &error);
  if (sSubtree == 0 || sCacheObject == 0) {
    Fail(error);
    return;
  }
  g_dbus_connection_call(sBus, kRegistryName, kRoot, "org.a11y.atspi.Socket", "Embed",
                         g_variant_new("((so))", UniqueName(), kRoot), G_VARIANT_TYPE("((so))"),
                         G_DBUS_CALL_FLAGS_NONE, -1, sCancel, Embedded, nullptr);
}

void OpenBus(const char* address) {
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, sCancel, BusOpened, nullptr);
}

void AddressKnown(GObject* source, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  g_object_unref(source);
  if (!reply) {
    Fail(error);
    return;
  }
  const char* address = nullptr;
  g_variant_get(reply, "(&s)", &address);
  if (address && *address)
    OpenBus(address);
  else
    Fail(nullptr);
  g_variant_unref(reply);
}

void SessionBusReady(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* session = g_bus_get_finish(result, &error);
  if (!session) {
    Fail(error);
    return;
  }
  g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                         nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, -1, sCancel,
                         AddressKnown, nullptr);
}

}  // namespace

void Connect(const std::string& applicationName, std::function<void()> failed) {
  if (sCancel)
    return;
  sApplicationName = applicationName;
  sFailed = std::move(failed);
  sCancel = g_cancellable_new();
  const char* address = g_getenv("AT_SPI_BUS_ADDRESS");
  if (address && *address)
    OpenBus(address);
  else
    g_bus_get(G_BUS_TYPE_SESSION, sCancel, SessionBusReady, nullptr);
}

void Disconnect() {
  sConnected = false;
  if (sCancel) {
    g_cancellable_cancel(sCancel);
    g_object_unref(sCancel);
    sCancel = nullptr;
  }
  if (sBus) {
    if (sSubtree)
      g_dbus_connection_unregister_subtree(sBus, sSubtree);
    if (sCacheObject)
      g_dbus_connection_unregister_object(sBus, sCacheObject);
    g_dbus_connection_close(sBus, nullptr, nullptr, nullptr);
    g_object_unref(sBus);
  }
  sBus = nullptr;
  sSubtree = sCacheObject = 0;
  sWindows.clear();
  sFocusPath.clear();
  sFocusWindow = 0;
}

bool IsConnected() { return sConnected; }

void Deliver(const std::vector<BusEvent>& events) {
  for (const BusEvent& e : events) {
    switch (e.kind) {
      case BusEvent::kWindowShown:
        WindowShown(e);
        break;
      case BusEvent::kWindowGone:
        WindowGone(e);
        break;
      case BusEvent::kWindowState:
        if (WindowEntry* entry = FindWindow(e.window)) {
          entry->role = static_cast<access_role>(e.detail1);
          entry->states = static_cast<uint32>(e.detail2);
          entry->title = e.text;
        }
        break;
      case BusEvent::kFocus:
        if (e.path == sFocusPath)
          break;
        if (!sFocusPath.empty())
          EmitFocus(sFocusPath, false);
        sFocusPath = e.path;
        sFocusWindow = e.window;
        EmitFocus(sFocusPath, true);
        break;
      case BusEvent::kUnfocus:
        if (sFocusWindow == e.window && !sFocusPath.empty()) {
          EmitFocus(sFocusPath, false);
          sFocusPath.clear();
          sFocusWindow = 0;
        }
        break;
      case BusEvent::kSignal:
        Emit(e.path, e.interface, e.member, e.detail, e.detail1, e.detail2, DataOf(e));
        break;
    }
  }
}

}  // namespace atspi
