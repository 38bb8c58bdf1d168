// What the kit's windows and controls tell assistive technology: the tree of
// nodes with their roles, names, states and relations, the list's rows, the
// events a window hands its listener, and the requests it takes.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Box.h"
#include "Button.h"
#include "ListView.h"
#include "Menu.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "PopUpMenu.h"
#include "ScrollView.h"
#include "StatusBar.h"
#include "StringItem.h"
#include "StringView.h"
#include "TextControl.h"
#include "Window.h"
#include "WindowTesting.h"

using namespace kit::testing;

namespace {

// Shows a window full of controls on a memory display and checks what its access nodes report,
// which events it hands a listener and how it carries out requests. A node is a view and a part
// number: part 0 is the view itself, and higher parts stand for things inside it, such as a list's
// rows. The tests run on their own thread, so they read nodes under the window's lock, and they
// post messages and wait for idle before looking at the outcome. What the window's thread produces
// is collected in two mutex-guarded vectors, one of events and one of commands.
constexpr uint32 kFind = 'Find';
constexpr uint32 kPicked = 'Pick';

// Gathers events for a test to read later. The window delivers them while it handles messages, and
// the test reads from its own thread, so both sides take fLock.
class Recorder : public BAccessListener {
 public:
  void AccessEvents(BWindow*, const std::vector<access_event>& events) override {
    std::lock_guard<std::mutex> l(fLock);
    fEvents.insert(fEvents.end(), events.begin(), events.end());
  }
  std::vector<access_event> Take() {
    std::lock_guard<std::mutex> l(fLock);
    // Moving the vector out leaves fEvents empty, so a later Take returns only what arrived since
    // this one. The result is built before the lock is released.
    return std::move(fEvents);
  }

 private:
  std::mutex fLock;
  std::vector<access_event> fEvents;
};

// Keeps a record of the commands its controls send, in the order they arrive, so that a test can
// compare the whole sequence.
class TestWindow : public BWindow {
 public:
  TestWindow() : BWindow(BRect(100, 100, 499, 399), "Things", B_TITLED_WINDOW, B_NOT_RESIZABLE) {}
  void MessageReceived(BMessage* message) override {
    // The top byte of a four-character code is its first character. 'Find' gives 'F' and is
    // recorded as a command; codes starting with an underscore are left to BWindow, because
    // swallowing them here would stop its own handling.
    if ((message->what >> 24) == '_') {
      BWindow::MessageReceived(message);
      return;
    }
    std::lock_guard<std::mutex> l(fLock);
    fCommands.push_back(message->what);
  }
  std::vector<uint32> Commands() {
    // Returns a copy and keeps the record, unlike Recorder's Take, so counts grow over a whole
    // test.
    std::lock_guard<std::mutex> l(fLock);
    return fCommands;
  }

 private:
  std::mutex fLock;
  std::vector<uint32> fCommands;
};

// Takes the rows out and deletes them.
void EmptyList(BListView* list) {
  // The pointers are copied first because the list can no longer give them out once it is empty.
  // Deleting comes last, so the list never holds a pointer to a deleted row.
  std::vector<BListItem*> rows;
  for (int32 i = 0; i < list->CountItems(); i++)
    rows.push_back(list->ItemAt(i));
  list->MakeEmpty();
  for (BListItem* row : rows)
    delete row;
}

// A window with one control of each kind, shown on the memory display.
struct Controls {
  TestWindow* window = nullptr;
  BBox* box = nullptr;
  BMenuField* field = nullptr;
  BTextControl* text = nullptr;
  BButton* find = nullptr;
  BListView* list = nullptr;
  BStatusBar* progress = nullptr;
  BStringView* count = nullptr;

  // The tests depend on this layout: the order in which views are added is the order of the nodes,
  // and the menu holds Extension at 0, the separator at 1 and Description at 2, with Extension
  // marked.
  Controls() {
    // Must come before the window is made, so that the window opens on the memory display.
    UseMemoryDisplay();
    window = new TestWindow();
    box = new BBox(BRect(5, 5, 390, 80), "box");
    box->SetLabel("Query");
    auto* menu = new BPopUpMenu("Fields");
    menu->AddItem(new BMenuItem("Extension", new BMessage(kPicked)));
    menu->AddSeparatorItem();
    menu->AddItem(new BMenuItem("Description", new BMessage(kPicked)));
    menu->ItemAt(0)->SetMarked(true);
    field = new BMenuField(BRect(10, 15, 200, 0), "field", "Where to find:", menu);
    text =
        new BTextControl(BRect(10, 45, 250, 0), "text", "What to find:", "*", new BMessage(kFind));
    find = new BButton(BRect(260, 45, 350, 0), "find", "Find", new BMessage(kFind));
    box->AddChild(field);
    box->AddChild(text);
    box->AddChild(find);
    window->AddChild(box);
    list = new BListView(BRect(5, 90, 370, 150), "list");
    for (const char* row : {"one", "two", "three", "four", "five", "six", "seven"})
      list->AddItem(new BStringItem(row));
    window->AddChild(new BScrollView("scroll", list, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, false, true));
    progress = new BStatusBar(BRect(5, 170, 300, 200), "progress");
    progress->SetMaxValue(40);
    progress->Update(10, "Exporting");
    window->AddChild(progress);
    count = new BStringView(BRect(5, 220, 300, 235), "count", "Total: 7");
    window->AddChild(count);
    // Focusing the entry selects its text, so the first character typed replaces the asterisk.
    text->MakeFocus(true);
    EXPECT_TRUE(ShowAndWait(window));
  }
  // The list leaves its rows to whoever added them.
  ~Controls() {
    kit::SetAccessListener(nullptr);
    if (!window->Lock())
      return;
    // The rows have to go while the list still exists, and the list goes with its window in Quit.
    EmptyList(list);
    window->Quit();
  }
  // Runs f with the window locked. An ASSERT that fails inside f leaves only f, so Unlock still
  // runs; if the lock itself fails, f is not run at all.
  template <typename F>
  void Locked(F f) {
    ASSERT_TRUE(window->Lock());
    f();
    window->Unlock();
  }
  // Runs f on the window's thread, as a handler does, and waits for it.
  void OnThread(std::function<void()> f) {
    // A throwaway handler that carries f as the target of one message. All the changes f makes
    // therefore belong to a single message, which is what lets a test check how events are
    // gathered.
    struct Call : BHandler {
      std::function<void()> f;
      void MessageReceived(BMessage*) override { f(); }
    };
    auto* call = new Call;
    call->f = std::move(f);
    Locked([&] { window->AddHandler(call); });
    window->PostMessage('_cal', call);
    ASSERT_TRUE(WaitForIdle());
    // The window must let go of the handler before it is deleted, and changing its handlers needs
    // the lock.
    Locked([&] { window->RemoveHandler(call); });
    delete call;
  }
  // Sends a request as a message naming the view by its id, then waits until it has been handled,
  // so the caller can check the result at once. The index picks a child, counted from 0, for
  // requests that need one; the text field is left out when there is none. Call it without holding
  // the window's lock, which the window's thread needs to handle the message.
  void Request(BView* view, int32 part, access_request request, int32 index = 0,
               const char* text = nullptr) {
    BMessage message(B_ACCESS_REQUEST);
    Locked([&] { message.AddInt32("view", view->AccessId()); });
    message.AddInt32("part", part);
    message.AddInt32("request", request);
    message.AddInt32("index", index);
    if (text)
      message.AddString("text", text);
    window->PostMessage(&message);
    ASSERT_TRUE(WaitForIdle());
  }
};

// Call with the window locked. If the node does not exist, the test is marked as failed and the
// info comes back as it was first made.
access_info Info(access_node node) {
  access_info info;
  EXPECT_TRUE(node.view->GetAccessInfo(node.part, &info));
  return info;
}

// Copies the action names into std::string so that they compare by content with the literals in
// the tests.
std::vector<std::string> Actions(const access_info& info) {
  return std::vector<std::string>(info.actions.begin(), info.actions.end());
}

// Lists the direct children in index order; call with the window locked.
std::vector<access_node> Children(access_node node) {
  std::vector<access_node> children;
  for (int32 i = 0, n = node.view->CountAccessChildren(node.part); i < n; i++)
    children.push_back(node.view->AccessChildAt(node.part, i));
  return children;
}

}  // namespace

TEST(AccessTree, ControlsTellTheirRoleNameStateAndLabel) {
  Controls c;
  c.Locked([&] {
    access_info window = Info(c.window->AccessNode());
    EXPECT_EQ(window.role, B_ACCESS_FRAME);
    EXPECT_EQ(window.name, "Things");

    // The labels stand before their controls, each naming the other.
    std::vector<access_node> inBox = Children({c.box, 0});
    // Two labels and three controls. This is an ASSERT because the lines below index up to 4.
    ASSERT_EQ(inBox.size(), 5u);
    EXPECT_EQ(Info({c.box, 0}).role, B_ACCESS_PANEL);
    EXPECT_EQ(Info({c.box, 0}).name, "Query");
    const access_node fieldLabel = inBox[0], textLabel = inBox[2];
    EXPECT_EQ(inBox[1], (access_node{c.field, 0}));
    EXPECT_EQ(inBox[3], (access_node{c.text, 0}));
    EXPECT_EQ(inBox[4], (access_node{c.find, 0}));
    EXPECT_EQ(Info(fieldLabel).role, B_ACCESS_LABEL);
    EXPECT_EQ(Info(fieldLabel).name, "Where to find:");
    EXPECT_EQ(Info(fieldLabel).labelFor, (access_node{c.field, 0}));
    EXPECT_EQ(Info({c.field, 0}).labelledBy, fieldLabel);
    EXPECT_EQ(Info(textLabel).name, "What to find:");
    EXPECT_EQ(Info({c.text, 0}).labelledBy, textLabel);

    // The combo box shows the marked item, which is its selected one.
    access_info combo = Info({c.field, 0});
    EXPECT_EQ(combo.role, B_ACCESS_COMBO_BOX);
    EXPECT_EQ(combo.name, "Extension");
    EXPECT_EQ(Actions(combo), std::vector<std::string>{"press"});
    // The field's first child is its menu, and the menu's children are the three items.
    std::vector<access_node> menu = Children(Children({c.field, 0})[0]);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(combo.selected, menu[0]);
    EXPECT_EQ(Info(menu[0]).role, B_ACCESS_MENU_ITEM);
    EXPECT_TRUE(Info(menu[0]).states & B_ACCESS_SELECTED);
    EXPECT_EQ(Info(menu[1]).role, B_ACCESS_SEPARATOR);
    EXPECT_EQ(Info(menu[2]).name, "Description");
    // Neither bit may be set: the item is not the marked one, and the menu is closed.
    EXPECT_FALSE(Info(menu[2]).states & (B_ACCESS_SELECTED | B_ACCESS_SHOWING));

    // The entry: its text and caret, all selected by the focus; editable.
    access_info entry = Info({c.text, 0});
    EXPECT_EQ(entry.role, B_ACCESS_ENTRY);
    EXPECT_TRUE(entry.hasText);
    EXPECT_EQ(entry.text, "*");
    EXPECT_EQ(entry.selectionStart, 0);
    EXPECT_EQ(entry.selectionEnd, 1);
    const uint32 want = B_ACCESS_ENABLED | B_ACCESS_FOCUSABLE | B_ACCESS_EDITABLE |
                        B_ACCESS_SHOWING | B_ACCESS_SINGLE_LINE;
    // Only the wanted bits are compared, so further states, such as having the focus, do not
    // matter.
    EXPECT_EQ(entry.states & want, want);
    // The label is the entry's sibling in the box, not its child.
    EXPECT_TRUE(Children({c.text, 0}).empty());

    access_info button = Info({c.find, 0});
    EXPECT_EQ(button.role, B_ACCESS_PUSH_BUTTON);
    EXPECT_EQ(button.name, "Find");
    EXPECT_EQ(Actions(button), std::vector<std::string>{"click"});
    c.find->SetEnabled(false);
    EXPECT_FALSE(Info({c.find, 0}).states & (B_ACCESS_ENABLED | B_ACCESS_FOCUSABLE));
    c.find->SetEnabled(true);

    access_info progress = Info({c.progress, 0});
    EXPECT_EQ(progress.role, B_ACCESS_PROGRESS_BAR);
    EXPECT_EQ(progress.name, "Exporting");
    EXPECT_TRUE(progress.hasValue);
    // The value is given on the bar's own scale, 10 of 40, not as a percentage.
    EXPECT_EQ(progress.value, 10);
    EXPECT_EQ(progress.maximum, 40);
    EXPECT_EQ(Info({c.count, 0}).role, B_ACCESS_LABEL);
    EXPECT_EQ(Info({c.count, 0}).name, "Total: 7");
  });
}

TEST(AccessTree, EveryNodesParentHasItAsTheChildAtItsIndex) {
  Controls c;
  c.Locked([&] {
    int visited = 0;
    // A std::function, because the lambda has to call itself.
    std::function<void(access_node)> walk = [&](access_node node) {
      visited++;
      std::vector<access_node> children = Children(node);
      for (size_t i = 0; i < children.size(); i++) {
        ASSERT_NE(children[i].view, nullptr);
        access_info info;
        EXPECT_TRUE(children[i].view->GetAccessInfo(children[i].part, &info));
        int32 index = -1;
        EXPECT_EQ(children[i].view->AccessParent(children[i].part, &index), node);
        EXPECT_EQ(index, static_cast<int32>(i));
        walk(children[i]);
      }
    };
    access_node top = c.window->AccessNode();
    int32 index = 0;
    // The top node has no parent. It is checked here since the walk compares parents only for
    // children.
    EXPECT_EQ(top.view->AccessParent(0, &index).view, nullptr);
    walk(top);
    // The window, the box with its five children, the menu with three items, the list with seven
    // rows, the progress bar and the count already make 21.
    EXPECT_GT(visited, 20);  // the rows and the menu's items included
  });
}

TEST(AccessTree, RowsAreAskedOfTheListAndRenumberedWhenReplaced) {
  Controls c;
  c.Locked([&] {
    ASSERT_EQ(c.list->CountAccessChildren(0), 7);
    EXPECT_EQ(Info({c.list, 0}).role, B_ACCESS_LIST);
    EXPECT_TRUE(Info({c.list, 0}).states & B_ACCESS_MANAGES_DESCENDANTS);
    access_info third = Info(c.list->AccessChildAt(0, 2));
    EXPECT_EQ(third.role, B_ACCESS_LIST_ITEM);
    EXPECT_EQ(third.name, "three");
    // Only the rows in view are showing.
    EXPECT_TRUE(Info({c.list, 1}).states & B_ACCESS_SHOWING);
    // Row i is part i + 1, so part 7 is the last row, which lies below the visible part of the
    // list. Part 8 does not exist until an eighth row is added.
    EXPECT_FALSE(Info({c.list, 7}).states & B_ACCESS_SHOWING);
    access_info none;
    EXPECT_FALSE(c.list->GetAccessInfo(8, &none));

    c.list->Select(1);
    EXPECT_EQ(Info({c.list, 0}).selected, (access_node{c.list, 2}));
    EXPECT_TRUE(Info({c.list, 2}).states & B_ACCESS_SELECTED);

    // Appending keeps the parts; emptying renumbers them.
    const uint32 generation = Info({c.list, 0}).generation;
    c.list->AddItem(new BStringItem("eight"));
    EXPECT_EQ(Info({c.list, 8}).generation, generation);
    EmptyList(c.list);
    c.list->AddItem(new BStringItem("No records to display"));
    access_info placeholder = Info({c.list, 1});
    // Part 1 was the row "one" and is now the placeholder. The number is the same, and the changed
    // generation is what tells a client that its old node is stale.
    EXPECT_NE(placeholder.generation, generation);
    EXPECT_EQ(placeholder.name, "No records to display");
    EXPECT_EQ(Info({c.list, 0}).selected.view, nullptr);
  });
}

TEST(AccessEvents, TheListenerHearsChangesAfterTheirMessageOnceEach) {
  Controls c;
  Recorder recorder;
  kit::SetAccessListener(&recorder);

  // Typing: what came into the text, and where.
  TypeText(c.window, "pé");
  ASSERT_TRUE(WaitForIdle());
  std::vector<access_event> events = recorder.Take();
  std::vector<std::string> changes;
  for (const access_event& e : events)
    if (e.kind == B_ACCESS_TEXT_INSERTED || e.kind == B_ACCESS_TEXT_REMOVED)
      changes.push_back((e.kind == B_ACCESS_TEXT_INSERTED ? "+" : "-") + std::to_string(e.offset) +
                        ":" + e.text);
  // The selected asterisk goes first, then the letters come one by one. Offsets count characters,
  // so é is at 1.
  EXPECT_EQ(changes, (std::vector<std::string>{"-0:*", "+0:p", "+1:é"}));
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const access_event& e) {
    return e.kind == B_ACCESS_CARET_MOVED && e.node == access_node{c.text, 0};
  }));

  // Tab: the focus moves to the button.
  PressKey(c.window, B_TAB);
  ASSERT_TRUE(WaitForIdle());
  events = recorder.Take();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, B_ACCESS_FOCUS);
  EXPECT_EQ(events.back().node, (access_node{c.find, 0}));

  // A batch of rows and a new count in one message: one event each.
  c.OnThread([&] {
    for (int i = 0; i < 500; i++)
      c.list->AddItem(new BStringItem("more"));
    c.count->SetText("Total: 507");
  });
  // The Take after the Tab key emptied the recorder, so these events come from the batch alone.
  events = recorder.Take();
  auto count = [&](access_event_kind kind) {
    return std::count_if(events.begin(), events.end(),
                         [&](const access_event& e) { return e.kind == kind; });
  };
  EXPECT_EQ(count(B_ACCESS_CHILDREN_CHANGED), 1);
  EXPECT_EQ(count(B_ACCESS_NAME_CHANGED), 1);
}

TEST(AccessEvents, ATextChangeIsToldAsWhatWentAndWhatCame) {
  struct Case {
    const char* before;
    const char* after;
    std::vector<std::string> told;  // "-offset:text" then "+offset:text", in characters
  } cases[] = {
      {"*", "pdf", {"-0:*", "+0:pdf"}},
      {"abc", "abXc", {"+2:X"}},
      {"né€b", "n€b", {"-1:é"}},
      {"aé", "aè", {"-1:é", "+1:è"}},  // one byte apart, whole characters told
      {"", "x", {"+0:x"}},
      {"same", "same", {}},
  };
  Controls c;
  Recorder recorder;
  kit::SetAccessListener(&recorder);
  for (const Case& k : cases) {
    // The count view only lends its node. The texts compared are the two passed in, and the view's
    // own text stays as it was.
    c.OnThread([&] { kit::NotifyTextChange(c.count, 0, k.before, k.after); });
    std::vector<std::string> told;
    // Taking the events also clears them for the next case. For "né€b" to "n€b" the one change is
    // "-1:é": the shared start and end are left out, and a removal is told before an insertion.
    for (const access_event& e : recorder.Take())
      if (e.kind == B_ACCESS_TEXT_INSERTED || e.kind == B_ACCESS_TEXT_REMOVED)
        told.push_back((e.kind == B_ACCESS_TEXT_INSERTED ? "+" : "-") + std::to_string(e.offset) +
                       ":" + e.text);
    EXPECT_EQ(told, k.told) << k.before << " -> " << k.after;
  }
}

TEST(AccessRequests, RequestsRunOnTheWindowsThreadLikeInput) {
  Controls c;
  c.Request(c.text, 0, B_ACCESS_SET_TEXT, 0, "pdf");
  c.Request(c.find, 0, B_ACCESS_DO_ACTION, 0);
  c.Request(c.list, 0, B_ACCESS_SELECT_CHILD, 3);
  c.Request(c.field, 0, B_ACCESS_SELECT_CHILD, 2);
  c.Request(c.field, 0, B_ACCESS_SELECT_CHILD, 1);  // the separator: nothing
  // The button sends kFind and choosing Description sends kPicked. Setting the text, selecting a
  // row and asking for the separator add no command.
  EXPECT_EQ(c.window->Commands(), (std::vector<uint32>{kFind, kPicked}));
  c.Locked([&] {
    EXPECT_STREQ(c.text->Text(), "pdf");
    EXPECT_EQ(c.list->CurrentSelection(), 3);
    EXPECT_EQ(Info({c.field, 0}).name, "Description");
  });
  // A disabled button does nothing.
  c.Locked([&] { c.find->SetEnabled(false); });
  c.Request(c.find, 0, B_ACCESS_DO_ACTION, 0);
  // Still the two commands from before, as the record is never cleared.
  EXPECT_EQ(c.window->Commands().size(), 2u);
}
