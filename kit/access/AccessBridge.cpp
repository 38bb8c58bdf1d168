#include "AccessBridge.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Accessible.h"
#include "AtspiDefs.h"
#include "AtspiServer.h"
#include "GLibLoop.h"
#include "View.h"
#include "Window.h"

namespace {

using atspi::BusEvent;

// Turns a window's events into what the bus is told, on the window's thread
// with the window locked: whatever the events refer to is read now, while
// it is there to read.
class Translator {
 public:
  explicit Translator(BWindow* window)
      : fWindow(window), fWindowId(window->AccessNode().view->AccessId()) {}

  void Add(const access_event& e) {
    switch (e.kind) {
      case B_ACCESS_WINDOW_SHOWN: {
        BusEvent shown;
        shown.kind = BusEvent::kWindowShown;
        shown.window = fWindowId;
        shown.messenger = BMessenger(nullptr, fWindow);
        fOut.push_back(shown);
        break;
      }
      case B_ACCESS_WINDOW_HIDDEN:
      case B_ACCESS_WINDOW_CLOSED:
        Gone();
        break;
      case B_ACCESS_WINDOW_ACTIVATED:
      case B_ACCESS_WINDOW_DEACTIVATED: {
        const bool active = e.kind == B_ACCESS_WINDOW_ACTIVATED;
        const std::string path = Path(e.node);
        Signal(path, "Window", active ? "Activate" : "Deactivate", "", 0, 0, BusEvent::kText,
               fWindow->Title());
        Signal(path, "Object", "StateChanged", "active", active, 0);
        if (!active) {
          BusEvent lost;
          lost.kind = BusEvent::kUnfocus;
          lost.window = fWindowId;
          fOut.push_back(lost);
        } else if (BView* focus = fWindow->CurrentFocus()) {
          Focus({focus, 0});
        }
        break;
      }
      case B_ACCESS_FOCUS:
        Focus(e.node);
        break;
      case B_ACCESS_NAME_CHANGED: {
        access_info info;
        if (e.node.view->GetAccessInfo(e.node.part, &info))
          Signal(Path(e.node), "Object", "PropertyChange", "accessible-name", 0, 0, BusEvent::kText,
                 info.name);
        break;
      }
      case B_ACCESS_STATE_CHANGED:
        if (const char* name = atspi::StateName(static_cast<uint32>(e.offset))) {
          // The states that go with it change with it: a client that keeps
          // the states learns of both.
          const bool on = e.length != 0;
          Signal(Path(e.node), "Object", "StateChanged", name, on, 0);
          if (e.offset == B_ACCESS_ENABLED)
            Signal(Path(e.node), "Object", "StateChanged", "sensitive", on, 0);
          if (e.offset == B_ACCESS_EXPANDED)
            Signal(Path(e.node), "Object", "StateChanged", "collapsed", !on, 0);
        }
        break;
      case B_ACCESS_TEXT_INSERTED:
      case B_ACCESS_TEXT_REMOVED:
        Signal(Path(e.node), "Object", "TextChanged",
               e.kind == B_ACCESS_TEXT_INSERTED ? "insert" : "delete", e.offset, e.length,
               BusEvent::kText, e.text);
        break;
      case B_ACCESS_CARET_MOVED: {
        access_info info;
        if (e.node.view->GetAccessInfo(e.node.part, &info) && info.hasText)
          Signal(Path(e.node), "Object", "TextCaretMoved", "",
                 atspi::TextOffsets(info.text).CharacterAt(info.caret), 0);
        break;
      }
      case B_ACCESS_TEXT_SELECTION_CHANGED:
        Signal(Path(e.node), "Object", "TextSelectionChanged", "", 0, 0);
        break;
      case B_ACCESS_SELECTION_CHANGED:
        SelectionChanged(e.node);
        break;
      case B_ACCESS_CHILDREN_CHANGED: {
        // A batch of rows is told as one change, by its first row.
        const int32 count = e.node.view->CountAccessChildren(e.node.part);
        access_node first = e.node.view->AccessChildAt(e.node.part, 0);
        Signal(Path(e.node), "Object", "ChildrenChanged", count > 0 ? "add" : "remove", 0, 0,
               BusEvent::kObject, first.view ? Path(first) : std::string());
        Signal(Path(e.node), "Object", "VisibleDataChanged", "", 0, 0);
        break;
      }
      case B_ACCESS_VALUE_CHANGED: {
        access_info info;
        if (e.node.view->GetAccessInfo(e.node.part, &info) && info.hasValue) {
          BusEvent& changed = Signal(Path(e.node), "Object", "PropertyChange", "accessible-value",
                                     0, 0, BusEvent::kNumber);
          changed.number = info.value;
        }
        break;
      }
    }
  }

  std::vector<BusEvent> Take() { return std::move(fOut); }

 private:
  std::string Path(access_node node) const { return atspi::PathOf(atspi::NameOf(fWindow, node)); }

  BusEvent& Signal(const std::string& path, const char* interface, const char* member,
                   const char* detail, int32 detail1, int32 detail2,
                   BusEvent::Data data = BusEvent::kNoData, std::string text = std::string()) {
    BusEvent e;
    e.path = path;
    e.interface = interface;
    e.member = member;
    e.detail = detail;
    e.detail1 = detail1;
    e.detail2 = detail2;
    e.data = data;
    e.text = std::move(text);
    fOut.push_back(std::move(e));
    return fOut.back();
  }

  void Gone() {
    BusEvent gone;
    gone.kind = BusEvent::kWindowGone;
    gone.window = fWindowId;
    fOut.push_back(gone);
  }

  // Only a node that has the keyboard now is told as focused.
  void Focus(access_node node) {
    access_info info;
    if (!node.view->GetAccessInfo(node.part, &info) || !(info.states & B_ACCESS_FOCUSED))
      return;
    BusEvent focus;
    focus.kind = BusEvent::kFocus;
    focus.window = fWindowId;
    focus.path = Path(node);
    fOut.push_back(focus);
  }

  void SelectionChanged(access_node node) {
    access_info info;
    if (!node.view->GetAccessInfo(node.part, &info))
      return;
    const std::string path = Path(node);
    Signal(path, "Object", "SelectionChanged", "", 0, 0);
    if (!info.selected.view)
      return;
    const std::string selected = Path(info.selected);
    Signal(path, "Object", "ActiveDescendantChanged", "", 0, 0, BusEvent::kObject, selected);
    Signal(selected, "Object", "StateChanged", "selected", 1, 0);
    Focus(info.selected);
  }

  BWindow* fWindow;
  int32 fWindowId;
  std::vector<BusEvent> fOut;
};

class Listener : public BAccessListener {
 public:
  void AccessEvents(BWindow* window, const std::vector<access_event>& events) override {
    // A closing window has lost its own parts already; its id is enough.
    if (events.size() == 1 && events[0].kind == B_ACCESS_WINDOW_CLOSED) {
      Post({Gone(events[0].node.view->AccessId())});
      return;
    }
    access_info info;
    window->GetAccessInfo(&info);
    if (info.role == B_ACCESS_NONE)
      return;
    // Until the bus is there, only which windows are shown matters.
    const bool connected = atspi::IsConnected();
    Translator translator(window);
    for (const access_event& e : events) {
      const bool tracking = e.kind == B_ACCESS_WINDOW_SHOWN || e.kind == B_ACCESS_WINDOW_HIDDEN ||
                            e.kind == B_ACCESS_WINDOW_CLOSED;
      if (connected || tracking)
        translator.Add(e);
    }
    std::vector<BusEvent> out = translator.Take();
    if (out.empty())
      return;
    // What the window is, for the calls that find it busy later.
    BusEvent state;
    state.kind = BusEvent::kWindowState;
    state.window = window->AccessNode().view->AccessId();
    state.detail1 = info.role;
    state.detail2 = static_cast<int32>(info.states);
    state.text = info.name;
    out.push_back(state);
    Post(std::move(out));
  }

 private:
  static BusEvent Gone(int32 window) {
    BusEvent gone;
    gone.kind = BusEvent::kWindowGone;
    gone.window = window;
    return gone;
  }

  static void Post(std::vector<BusEvent> events) {
    GLibLoop::Post([events = std::move(events)] { atspi::Deliver(events); });
  }
};

bool sStarted = false;

// A session bus to ask for the accessibility bus: one named in the
// environment, or the user's at its usual place. (Without either, GDBus
// would try to launch one.)
bool HaveSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address)
    return true;
  const char* direct = std::getenv("AT_SPI_BUS_ADDRESS");
  if (direct && *direct)
    return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st;
  return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 &&
         S_ISSOCK(st.st_mode);
}

}  // namespace

namespace AccessBridge {

void Start(const char* applicationName) {
  const char* off = std::getenv("NO_AT_BRIDGE");
  if (sStarted || (off && std::string(off) == "1") || !HaveSessionBus())
    return;
  sStarted = true;
  // Lives as long as the process: windows may still be closing as it ends.
  static Listener* listener = new Listener;
  kit::SetAccessListener(listener);
  std::string name = applicationName ? applicationName : "";
  GLibLoop::Post([name] { atspi::Connect(name, [] { kit::SetAccessListener(nullptr); }); });
}

void Stop() {
  if (!sStarted)
    return;
  sStarted = false;
  kit::SetAccessListener(nullptr);
  // The loop may have ended already (with the application): then nothing
  // else touches the bus's state.
  if (GLibLoop::IsRunning())
    GLibLoop::Run([] { atspi::Disconnect(); });
  else
    atspi::Disconnect();
}

bool IsConnected() { return atspi::IsConnected(); }

}  // namespace AccessBridge
