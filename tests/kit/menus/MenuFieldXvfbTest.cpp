// A menu field in a real window on the SDL display, on a private Xvfb server,
// used with real input: a click opens the pop-up menu where it belongs, a
// click on an item picks it, a press dragged onto an item picks it on release,
// keys pick, and Escape closes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../interface/WindowTestSupport.h"
#include "DisplayBackend.h"
#include "Menu.h"
#include "MenuField.h"
#include "MenuItem.h"
#include "Message.h"
#include "PopUpMenu.h"
#include "SeparatorItem.h"
#include "Window.h"
#include "WindowTesting.h"
#include "Xvfb.h"

using namespace std::chrono_literals;

namespace {

class CountingWindow : public BWindow {
 public:
  CountingWindow()
      : BWindow(BRect(200, 150, 599, 349), "Morvane menu test", B_TITLED_WINDOW,
                B_NOT_RESIZABLE | B_NOT_ZOOMABLE) {}
  void MessageReceived(BMessage* message) override {
    std::lock_guard<std::mutex> l(lock);
    codes.push_back(message->what);
  }
  std::vector<uint32> Codes() {
    std::lock_guard<std::mutex> l(lock);
    return codes;
  }

 private:
  std::mutex lock;
  std::vector<uint32> codes;
};

std::string Point(BPoint p) {
  return std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y));
}

}  // namespace

// Run in a child process, as the SDL display stays connected until the
// process ends. Returns the failures, one a line.
std::string RunMenuScenario() {
  std::string failures;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok)
      failures += what + "\n";
    return ok;
  };
  if (!check(kit::testing::UseSdlDisplay(), "the SDL display did not open"))
    return failures;

  auto* window = new CountingWindow;
  auto* menu = new BPopUpMenu("WhereToFind");
  const char* labels[] = {"Extension", "Description", "MIME", "Application", "Developer"};
  const uint32 codes[] = {'FExt', 'FDes', 'MIME', 'FApp', 'FCmp'};
  for (int i = 0; i < 5; i++) {
    menu->AddItem(new BMenuItem(labels[i], new BMessage(codes[i])));
    if (i == 1)
      menu->AddSeparatorItem();
  }
  menu->ItemAt(0)->SetMarked(true);
  auto* field = new BMenuField(BRect(20, 20, 380, 40), "FindParams", "Where to find:", menu, false);
  window->AddChild(field);
  auto* typing = new InputView(BRect(20, 120, 380, 180), "typing");
  window->AddChild(typing);
  typing->MakeFocus(true);
  window->Show();

  std::string id;
  for (int i = 0; i < 50 && id.empty(); i++) {
    id = Shell("xdotool search --name '^Morvane menu test$' | head -n 1");
    if (!id.empty() && id.back() == '\n')
      id.pop_back();
    if (id.empty())
      std::this_thread::sleep_for(100ms);
  }
  if (!check(!id.empty(), "no X window with the title"))
    return failures;
  std::this_thread::sleep_for(300ms);
  Shell("xdotool windowfocus --sync " + id);
  std::this_thread::sleep_for(200ms);

  BPoint button;
  if (window->Lock()) {
    BRect b = field->ConvertToScreen(field->MenuButtonFrame());
    button = BPoint(std::floor(b.left + b.Width() / 2), std::floor(b.top + b.Height() / 2));
    window->Unlock();
  }
  auto isOpen = [&] { return field->IsMenuOpen(); };
  auto isClosed = [&] { return !field->IsMenuOpen(); };
  // The screen point of item `index`'s middle, in the open menu.
  auto itemPoint = [&](int index) {
    BPoint p;
    if (window->Lock()) {
      BRect frame = field->MenuFrame();
      // Rows of the column below the 3-pixel top edge; a separator is 7 high.
      font_height fh;
      BFont font;
      menu->GetFont(&font);
      font.GetHeight(&fh);
      float row = std::ceil(fh.ascent + fh.descent) + 5;
      float y = frame.top + 3;
      for (int i = 0; i < index; i++)
        y += menu->ItemAt(i)->IsSeparator() ? 7 : row;
      p = BPoint(frame.left + 30, std::floor(y + row / 2));
      window->Unlock();
    }
    return p;
  };

  // 1. Click and release on the field: the menu opens below it and stays.
  Shell("xdotool mousemove " + Point(button) + " click 1");
  check(kit::testing::WaitUntil(window, isOpen), "a click on the field did not open the menu");
  std::this_thread::sleep_for(300ms);
  std::string popup = Shell("xdotool search --name '^WhereToFind$' | head -n 1");
  if (!popup.empty() && popup.back() == '\n')
    popup.pop_back();
  if (check(!popup.empty(), "no pop-up window on the screen")) {
    std::string info = Shell("xwininfo -id " + popup);
    check(info.find("Override Redirect State: yes") != std::string::npos,
          "the pop-up is managed:\n" + info);
    if (window->Lock()) {
      BRect frame = field->MenuFrame();
      window->Unlock();
      check(info.find("Absolute upper-left Y:  " + std::to_string(int(frame.top))) !=
                std::string::npos,
            "the pop-up is not where the field placed it:\n" + info);
    }
  }
  // ...and a click on "Application" picks it.
  Shell("xdotool mousemove " + Point(itemPoint(4)) + " sleep 0.2 click 1");
  check(kit::testing::WaitUntil(window, isClosed), "a click on an item did not close the menu");
  std::this_thread::sleep_for(200ms);
  check(window->Codes() == std::vector<uint32>{'FApp'},
        "a click on Application did not send 'FApp' once");

  // 2. Press on the field, drag onto "MIME", release: picked.
  Shell("xdotool mousemove " + Point(button) + " mousedown 1");
  check(kit::testing::WaitUntil(window, isOpen), "a press on the field did not open the menu");
  Shell("xdotool mousemove " + Point(itemPoint(2) + BPoint(0, -4)) + " sleep 0.1 mousemove " +
        Point(itemPoint(3)) + " sleep 0.2 mouseup 1");
  check(kit::testing::WaitUntil(window, isClosed), "releasing on an item did not close the menu");
  std::this_thread::sleep_for(200ms);
  check(window->Codes() == std::vector<uint32>{'FApp', 'MIME'},
        "the drag did not send 'MIME' once");

  // 3. Keys: open (nothing lit), Down to "Extension", Down to "Description", Enter.
  Shell("xdotool mousemove " + Point(button) + " click 1");
  check(kit::testing::WaitUntil(window, isOpen), "the menu did not open for the keys");
  Shell("xdotool key Down sleep 0.1 key Down sleep 0.1 key Return");
  check(kit::testing::WaitUntil(window, isClosed), "Enter did not close the menu");
  std::this_thread::sleep_for(200ms);
  check(window->Codes() == std::vector<uint32>{'FApp', 'MIME', 'FDes'},
        "Down, Down and Enter did not send 'FDes'");

  // 4. Escape closes without sending.
  Shell("xdotool mousemove " + Point(button) + " click 1");
  check(kit::testing::WaitUntil(window, isOpen), "the menu did not open again");
  Shell("xdotool key Escape");
  check(kit::testing::WaitUntil(window, isClosed), "Escape did not close the menu");
  std::this_thread::sleep_for(200ms);
  check(window->Codes().size() == 3, "Escape sent a message");
  // The keyboard is back with the window's focus view.
  Shell("xdotool type z");
  check(kit::testing::WaitUntil(window, [&] { return typing->typed == "z"; }),
        "typing after the menu closed did not reach the focus view");
  if (window->Lock()) {
    check(std::string(field->MenuItem()->Label()) == "Description",
          "the field does not show the pick");
    window->Quit();
  }
  return failures;
}

TEST(MenuFieldOnX, RealClicksDragsAndKeysPickFromThePopUpMenu) {
  for (const char* tool : {"Xvfb", "xdotool", "xwininfo"})
    if (!HaveProgram(tool))
      GTEST_SKIP() << tool << " is not installed";
  Xvfb server;
  if (!server.Ready())
    GTEST_SKIP() << "Xvfb did not start";

  EXPECT_EQ(RunInChild(RunMenuScenario), "");
}
