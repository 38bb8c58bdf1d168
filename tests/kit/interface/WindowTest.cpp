// Windows: showing, moving, input routing, focus, modal windows, quitting
// across threads, drawing from inside a handler.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "AppDefs.h"
#include "AppWindows.h"
#include "Application.h"
#include "EntryRef.h"
#include "WindowTestSupport.h"

using kit::testing::PixelAt;

namespace {

// Looks the window up by its native id on the memory display. The check is an EXPECT because
// gtest's ASSERT macros need a function returning void. After a failed lookup the caller gets
// whatever state then holds, so the first failure reported is the one to read.
MemoryDisplay::WindowState StateOf(BWindow* window) {
  MemoryDisplay::WindowState state;
  EXPECT_TRUE(kit::testing::UseMemoryDisplay()->GetWindowState(window->DisplayWindow(), &state));
  return state;
}

// A view that draws a frame, a filled square and a line of text.
class PictureView : public BView {
 public:
  explicit PictureView(BRect frame) : BView(frame, "picture", B_FOLLOW_ALL_SIDES, B_WILL_DRAW) {
    SetViewColor(kWhite);
  }
  // Sets the high colour before each shape, since later drawing uses whatever was set last. The
  // frame runs along Bounds(), so the corner pixels (0, 0) and (159, 59) that the test probes turn
  // blue. The text starts at x = 40, clear of the square, which ends at x = 29.
  void Draw(BRect) override {
    SetHighColor(kBlue);
    StrokeRect(Bounds());
    SetHighColor(square);
    FillRect(BRect(10, 10, 29, 29));
    SetHighColor(0, 0, 0);
    DrawString("Morvane kit", BPoint(40, 24));
  }
  // Read at each Draw, so a new value shows only after an Invalidate(). Once the window is shown,
  // change it with the window locked.
  rgb_color square = kRed;
};

}  // namespace

TEST(WindowTest, ShownWindowAppearsWhereItWasMovedWithWhatItsViewsDrew) {
  ShownWindow window(NewWindow(BRect(0, 0, 159, 59), "Picture"));
  PictureView* view = new PictureView(window->Bounds());
  window->AddChild(view);
  // Moves the window while it is still hidden. Only the origin changes: 200 + 159 gives right =
  // 359 and 150 + 59 gives bottom = 209, while Bounds() stays at (0, 0).
  window->MoveTo(200, 150);
  EXPECT_EQ(window->Frame(), BRect(200, 150, 359, 209));
  EXPECT_EQ(window->Bounds(), BRect(0, 0, 159, 59));
  EXPECT_TRUE(window->IsHidden());
  window.Show();

  MemoryDisplay::WindowState state = StateOf(window.get());
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(state.spec.title, "Picture");
  EXPECT_EQ(state.spec.frame, BRect(200, 150, 359, 209));
  EXPECT_TRUE(state.spec.flags & kWindowNotResizable);
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 0, 0), kBlue));
  // Right and bottom edges belong to a BRect, so this window is 160 x 60 pixels and (159, 59) is
  // its last one.
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 159, 59), kBlue));
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 15, 15), kRed));
  // The exact glyph pixels depend on the font, so the loop scans a box above the baseline at y =
  // 24 and stops at the first pixel with red below 128. The background there is white, red 255.
  bool textDrawn = false;
  for (int32 x = 40; x < 120 && !textDrawn; x++)
    for (int32 y = 14; y <= 24 && !textDrawn; y++)
      textDrawn = PixelAt(window.get(), x, y).red < 128;
  EXPECT_TRUE(textDrawn) << "dark text pixels right of the square";

  // The window's own thread is running now, so the colour, the invalidation and the move are made
  // under the lock. The pixels can be checked only after Unlock() and WaitForIdle(), when that
  // thread has had its turn to redraw.
  ASSERT_TRUE(window->Lock());
  view->square = kGreen;
  view->Invalidate();
  window->MoveTo(10, 20);
  window->Unlock();
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 15, 15), kGreen));
  EXPECT_EQ(StateOf(window.get()).spec.frame, BRect(10, 20, 169, 79));

  std::filesystem::path png = std::filesystem::temp_directory_path() / "morvane-window-test.png";
  EXPECT_EQ(kit::testing::SavePng(window.get(), png.c_str()), B_OK);
  EXPECT_GT(std::filesystem::file_size(png), 100u);
}

TEST(WindowTest, MouseGoesToTheTopmostViewUnderThePointerInItsOwnCoordinates) {
  ShownWindow window(NewWindow(BRect(0, 0, 99, 99)));
  InputView* left = new InputView(BRect(0, 0, 49, 99), "left");
  InputView* right = new InputView(BRect(50, 0, 99, 99), "right");
  window->AddChild(left);
  window->AddChild(right);
  BView* scrolled = new BView(BRect(10, 10, 39, 39), "scrolled", B_FOLLOW_NONE, 0);
  right->AddChild(scrolled);
  InputView* inner = new InputView(BRect(0, 0, 29, 29), "inner");
  scrolled->AddChild(inner);
  scrolled->ScrollTo(5, 5);  // inner now starts at (55, 5) in the window
  // Covers the point (20, 30) and is added after left, so it would be the topmost view there if it
  // were not hidden.
  InputView* hidden = new InputView(BRect(0, 0, 49, 49), "hidden");
  window->AddChild(hidden);
  hidden->Hide();
  window.Show();

  kit::testing::Click(window.get(), BPoint(20, 30));
  kit::testing::Click(window.get(), BPoint(60, 12), B_SECONDARY_MOUSE_BUTTON, 2);
  kit::testing::Click(window.get(), BPoint(95, 90));
  ASSERT_TRUE(kit::testing::WaitForIdle());

  EXPECT_TRUE(hidden->events.empty()) << "a hidden view takes no mouse input";
  // Finds the position of the first "down" by using the same index in events and points, which
  // InputView::Log fills in step. With no "down" it gives (-1, -1), which matches none of the
  // expected points.
  auto downAt = [](InputView* v) {
    for (size_t i = 0; i < v->events.size(); i++)
      if (v->events[i] == "down")
        return v->points[i];
    return BPoint(-1, -1);
  };
  EXPECT_EQ(downAt(left), BPoint(20, 30));
  // The scrolled view starts at (50 + 10, 0 + 10) = (60, 10) in the window, and scrolling by 5
  // shifts its contents to (55, 5). The click at (60, 12) is therefore (5, 7) for inner.
  EXPECT_EQ(downAt(inner), BPoint(5, 7));
  EXPECT_EQ(inner->clicks, 2);
  EXPECT_EQ(inner->buttons, int32(B_SECONDARY_MOUSE_BUTTON));
  // The point (95, 90) lies outside the scrolled view, which covers (60, 10)-(89, 39), so right
  // gets the click itself, at x = 95 - 50 = 45.
  EXPECT_EQ(downAt(right), BPoint(45, 90));
  // Moving from the left view to the right one: the left is told it was left.
  EXPECT_NE(std::find(left->events.begin(), left->events.end(), "moved exited"),
            left->events.end());
  EXPECT_NE(std::find(inner->events.begin(), inner->events.end(), "moved entered"),
            inner->events.end());

  kit::testing::Wheel(window.get(), BPoint(60, 12), 3);
  // A view that does not take the wheel passes it to its parent.
  BView* plain = new BView(BRect(0, 60, 49, 99), "plain", B_FOLLOW_NONE, 0);
  // The window is already running, so the view tree may change only under its lock. In window
  // coordinates plain covers (50, 60)-(99, 99), so the wheel turn at (60, 70) lands on it.
  ASSERT_TRUE(window->Lock());
  right->AddChild(plain);
  window->Unlock();
  kit::testing::Wheel(window.get(), BPoint(60, 70), -2);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_EQ(inner->wheel, 3);
  // The value -2 was aimed at plain, a bare BView, and came up to its parent. InputView keeps only
  // the latest delta, so inner still holding 3 also shows that the second turn did not go there.
  EXPECT_EQ(right->wheel, -2);
}

TEST(WindowTest, ADraggingViewKeepsTheMouseUntilRelease) {
  ShownWindow window(NewWindow(BRect(0, 0, 99, 49)));
  InputView* thumb = new InputView(BRect(0, 0, 19, 49), "thumb");
  InputView* other = new InputView(BRect(20, 0, 99, 49), "other");
  window->AddChild(thumb);
  window->AddChild(other);
  window.Show();
  // Puts the pointer inside thumb and lets the queue drain before other's record is cleared. What
  // other records after that can come only from the drag.
  kit::testing::MoveMouse(window.get(), BPoint(5, 5));
  ASSERT_TRUE(kit::testing::WaitForIdle());
  other->events.clear();

  kit::testing::Drag(window.get(), BPoint(5, 5), BPoint(85, 25), 4);
  ASSERT_TRUE(kit::testing::WaitForIdle());

  EXPECT_TRUE(other->events.empty()) << "nothing reaches the view under the drag";
  ASSERT_FALSE(thumb->events.empty());
  EXPECT_EQ(thumb->events.back(), "up");
  // Thumb starts at the window's origin, so its coordinates equal the window's. The release point
  // x = 85 is reported as it is, not clipped to the view's right edge at 19.
  EXPECT_EQ(thumb->points.back(), BPoint(85, 25)) << "outside its bounds, in its coordinates";
  // The transit is still judged against thumb's own bounds while it holds the mouse: leaving x =
  // 0-19 gives "moved exited", and points further out give "moved outside".
  EXPECT_NE(std::find(thumb->events.begin(), thumb->events.end(), "moved exited"),
            thumb->events.end());
  EXPECT_NE(std::find(thumb->events.begin(), thumb->events.end(), "moved outside"),
            thumb->events.end());

  // Released: moves go to the view under the pointer again.
  kit::testing::MoveMouse(window.get(), BPoint(60, 25));
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_FALSE(other->events.empty());
}

TEST(WindowTest, KeysGoToTheFocusAndTabMovesItBetweenNavigableViews) {
  ShownWindow window(NewWindow(BRect(0, 0, 99, 49)));
  InputView* first = new InputView(BRect(0, 0, 29, 49), "first");
  // Passing B_WILL_DRAW alone drops InputView's default B_NAVIGABLE, which is why Tab skips this
  // view.
  InputView* plain = new InputView(BRect(30, 0, 59, 49), "plain", B_WILL_DRAW);
  InputView* second = new InputView(BRect(60, 0, 99, 49), "second");
  window->AddChild(first);
  window->AddChild(plain);
  window->AddChild(second);
  window.Show();

  // No view has the focus yet, so this text must vanish. The exact comparisons of typed further
  // down would show it if it were delivered late.
  kit::testing::TypeText(window.get(), "lost");
  ASSERT_TRUE(kit::testing::WaitForIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->CurrentFocus(), nullptr);
  first->MakeFocus(true);
  EXPECT_TRUE(first->IsFocus());
  window->Unlock();

  kit::testing::TypeText(window.get(), "h\xC3\xA9");  // "hé"
  // The focus goes from first to second, which takes the "x". The next Tab wraps back to first,
  // Shift+Tab returns to second, and Return arrives there as "\n". Second thus ends with "x\n" and
  // keeps the focus.
  kit::testing::PressKey(window.get(), B_TAB);
  kit::testing::TypeText(window.get(), "x");
  kit::testing::PressKey(window.get(), B_TAB);  // wraps round, past the plain view
  kit::testing::PressKey(window.get(), B_TAB, B_SHIFT_KEY);
  kit::testing::PressKey(window.get(), B_RETURN);
  ASSERT_TRUE(kit::testing::WaitForIdle());

  EXPECT_EQ(first->typed, "h\xC3\xA9");
  EXPECT_EQ(second->typed, "x\n");
  EXPECT_TRUE(plain->typed.empty());
  ASSERT_TRUE(window->Lock());
  EXPECT_EQ(window->CurrentFocus(), second);
  // A removed view no longer belongs to the window, so the test must delete it. Both steps happen
  // under the lock because the window's thread is still running.
  second->RemoveSelf();
  EXPECT_EQ(window->CurrentFocus(), nullptr) << "a removed view loses the focus";
  delete second;
  window->Unlock();
}

TEST(WindowTest, AModalWindowTakesAwayTheOtherWindowsInput) {
  ShownWindow main(NewWindow(BRect(0, 0, 99, 49), "Main"));
  InputView* target = new InputView(BRect(0, 0, 99, 49), "target");
  main->AddChild(target);
  main.Show();
  ASSERT_TRUE(main->Lock());
  // The focus is set before the modal window opens and is not set again. The last check relies on
  // it when "ok" arrives.
  target->MakeFocus(true);
  main->Unlock();

  BWindow* about =
      new BWindow(BRect(10, 10, 59, 39), "About", B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
                  B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE);
  InputView* modalView = new InputView(BRect(0, 0, 49, 29), "modal");
  about->AddChild(modalView);
  ShownWindow modal(about);
  modal.Show();
  EXPECT_EQ(StateOf(about).spec.kind, WindowKind::kDialog);

  kit::testing::Click(main.get(), BPoint(10, 10));
  kit::testing::TypeText(main.get(), "abc");
  // Tries to bring the blocked window to the front. The later check of ActiveWindow() shows that
  // the modal window has taken its place back.
  kit::testing::UseMemoryDisplay()->ActivateWindow(main->DisplayWindow());
  kit::testing::Click(about, BPoint(5, 5));
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_TRUE(target->events.empty());
  EXPECT_TRUE(target->typed.empty());
  EXPECT_FALSE(modalView->events.empty()) << "the modal window itself takes input";
  EXPECT_EQ(kit::testing::UseMemoryDisplay()->ActiveWindow(), about->DisplayWindow())
      << "the modal window comes back to the front";

  ASSERT_TRUE(about->Lock());
  // release() empties the guard first, so its destructor does not touch a window that has already
  // quit. Quit() needs the lock taken just above, and about must not be used afterwards.
  modal.release()->Quit();
  kit::testing::TypeText(main.get(), "ok");
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // The exact match also shows that the "abc" typed while the modal window was up was discarded
  // and not held back for later.
  EXPECT_EQ(target->typed, "ok") << "input returns once the modal window is gone";
}

namespace {

// A window whose handler for 'slow' runs until released.
class SlowWindow : public BWindow {
 public:
  explicit SlowWindow(BRect frame) : BWindow(frame, "Slow", B_TITLED_WINDOW, B_NOT_RESIZABLE) {}
  void MessageReceived(BMessage* message) override {
    if (message->what != 'slow')
      return BWindow::MessageReceived(message);
    Block();
  }
  // Runs until released by another thread.
  void Block() {
    {
      // The mutex guards started and released. The wait lets go of it while sleeping, so the test
      // thread can see started and then set released. The predicate covers early and spurious
      // wake-ups.
      std::unique_lock<std::mutex> l(lock);
      started = true;
      changed.notify_all();
      changed.wait(l, [&] { return released; });
    }
    // Leaves a gap between the release and finished, with the mutex free. A Lock() that failed to
    // wait for the handler would return in this gap and find finished still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished = true;
  }

  std::mutex lock;
  std::condition_variable changed;
  bool started = false;
  bool released = false;
  // Atomic because the test reads it without taking the mutex.
  std::atomic<bool> finished{false};
};

class DeathView : public BView {
 public:
  // The flag belongs to the caller and must outlive the view, because the destructor writes
  // through the pointer.
  DeathView(BRect frame, bool* died) : BView(frame, "death", B_FOLLOW_NONE, 0), fDied(died) {}
  ~DeathView() override { *fDied = true; }

 private:
  bool* fDied;
};

}  // namespace

TEST(WindowTest, QuitFromAnotherThreadWaitsForTheRunningMessageAndLeavesTheList) {
  kit::testing::UseMemoryDisplay();
  // Counts are compared with this starting value, so windows that already exist do not matter. It
  // is also the index at which the new window must appear, at the end of the list.
  int32 before = kit::CountWindows();
  SlowWindow* window = new SlowWindow(BRect(0, 0, 49, 49));
  bool viewDied = false;
  window->AddChild(new DeathView(BRect(0, 0, 9, 9), &viewDied));
  EXPECT_EQ(kit::CountWindows(), before + 1);
  EXPECT_EQ(kit::WindowAt(before), window);
  ASSERT_TRUE(kit::testing::ShowAndWait(window));
  // The id is copied now because the window object can no longer be asked for it after Quit().
  display_window_id display = window->DisplayWindow();

  window->PostMessage('slow');
  {
    // Waits until the handler is really running. Otherwise Lock() below could succeed before the
    // 'slow' message was taken up, and nothing would be tested.
    std::unique_lock<std::mutex> l(window->lock);
    window->changed.wait(l, [&] { return window->started; });
  }
  // The delay gives the test thread time to reach Lock() while the handler is still blocked. The
  // handler then runs about 50 ms more after the release, so Lock() should return after roughly
  // 100 ms.
  std::thread releaser([window] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard<std::mutex> l(window->lock);
    window->released = true;
    window->changed.notify_all();
  });
  std::atomic<bool>* finished = &window->finished;
  ASSERT_TRUE(window->Lock());  // waits for the handler
  // Must be read before Quit(), since the pointer leads into the window object.
  EXPECT_TRUE(finished->load());
  window->Quit();
  releaser.join();

  EXPECT_TRUE(viewDied) << "the window's views are destroyed with it";
  EXPECT_EQ(kit::CountWindows(), before);
  MemoryDisplay::WindowState state;
  EXPECT_FALSE(kit::testing::UseMemoryDisplay()->GetWindowState(display, &state))
      << "the native window is gone";
}

TEST(WindowTest, TheCloseBoxAsksQuitRequested) {
  struct Refusing : BWindow {
    Refusing() : BWindow(BRect(0, 0, 49, 49), "Refusing", B_TITLED_WINDOW, 0) {}
    // Runs in the window's thread while the test reads the count without a lock, hence the atomic.
    // ShownWindow can still end this window, as its destructor calls Quit() directly and does not
    // ask here.
    bool QuitRequested() override {
      asked++;
      return false;
    }
    std::atomic<int> asked{0};
  };
  kit::testing::UseMemoryDisplay();
  Refusing* refusing = new Refusing;
  ShownWindow window(refusing);
  window.Show();
  kit::testing::RequestClose(refusing);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  EXPECT_EQ(refusing->asked.load(), 1);
  EXPECT_FALSE(refusing->IsHidden()) << "refused: the window stays";

  int32 before = kit::CountWindows();
  // Not put in a ShownWindow, because the accepted close request destroys the window and a guard
  // would be left with a dangling pointer.
  BWindow* willing = NewWindow(BRect(0, 0, 49, 49), "Willing");
  ASSERT_TRUE(kit::testing::ShowAndWait(willing));
  kit::testing::RequestClose(willing);
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // The window may leave the list slightly after the process turns idle, so this polls for up to
  // 100 x 10 ms, one second.
  for (int i = 0; i < 100 && kit::CountWindows() > before; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(kit::CountWindows(), before) << "accepted: the window quits";
}

TEST(WindowTest, DroppedFilesArriveAsOneMessageWithAReferenceToEach) {
  struct DropTarget : BWindow {
    DropTarget() : BWindow(BRect(0, 0, 99, 99), "DropTarget", B_TITLED_WINDOW, 0) {}
    void MessageReceived(BMessage* message) override {
      if (message->what != B_SIMPLE_DATA)
        return BWindow::MessageReceived(message);
      message->FindPoint("where", &where);
      entry_ref ref;
      // Reads the references by index until one is missing, which keeps their order. Since drops
      // counts messages, a message per file would give 2 where the test wants 1.
      for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
        paths.push_back(ref.path);
      drops++;
    }
    int drops = 0;
    BPoint where;
    std::vector<std::string> paths;
  };
  kit::testing::UseMemoryDisplay();
  DropTarget* target = new DropTarget;
  ShownWindow window(target);
  window.Show();
  kit::testing::DropFiles(target, {"/tmp/a report.pdf", "/tmp/backup.tar.gz"}, BPoint(20, 30));
  ASSERT_TRUE(kit::testing::WaitForIdle());
  // The members are filled in by the window's thread, so they are read under its lock.
  ASSERT_TRUE(target->Lock());
  EXPECT_EQ(target->drops, 1);
  EXPECT_EQ(target->where, BPoint(20, 30));
  EXPECT_EQ(target->paths, (std::vector<std::string>{"/tmp/a report.pdf", "/tmp/backup.tar.gz"}));
  target->Unlock();
}

TEST(WindowTest, OpeningAURLIsAskedOfTheDesktop) {
  MemoryDisplay* display = kit::testing::UseMemoryDisplay();
  ASSERT_NE(display, nullptr);
  // The display's record may already hold addresses from earlier use, so the test checks for
  // growth by exactly one.
  size_t before = display->OpenedURLs().size();
  bool told = false;
  DisplayBackend::Default()->OpenURL("https://www.example.org/",
                                     [&](bool opened) { told = opened; });
  // Checked without any wait, so the callback has to run before OpenURL() returns. It also
  // captures told by reference, which ties it to this scope.
  EXPECT_TRUE(told);
  std::vector<std::string> opened = display->OpenedURLs();
  ASSERT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back(), "https://www.example.org/");
}

namespace {

// A window whose 'prog' handler draws a new colour with UpdateIfNeeded and
// then waits, as a long export does.
class ProgressWindow : public SlowWindow {
 public:
  explicit ProgressWindow(BRect frame) : SlowWindow(frame) {}
  // The order matters: the colour is changed and presented before Block() holds the thread, after
  // which no normal redraw can happen until the release. Other messages, 'slow' among them, go to
  // SlowWindow.
  void MessageReceived(BMessage* message) override {
    if (message->what != 'prog')
      return SlowWindow::MessageReceived(message);
    bar->SetViewColor(kGreen);
    UpdateIfNeeded();
    Block();
  }
  BView* bar = nullptr;
};

}  // namespace

TEST(WindowTest, UpdateIfNeededPresentsAtOnceInsideALongHandler) {
  kit::testing::UseMemoryDisplay();
  ProgressWindow* progress = new ProgressWindow(BRect(0, 0, 49, 19));
  progress->bar = new BView(BRect(0, 0, 49, 19), "bar", B_FOLLOW_NONE, 0);
  progress->bar->SetViewColor(kRed);
  progress->AddChild(progress->bar);
  ShownWindow window(progress);
  window.Show();
  // Fixes the starting colour, so the green seen later can come only from the handler.
  ASSERT_TRUE(ColorIs(PixelAt(progress, 5, 5), kRed));

  progress->PostMessage('prog');
  {
    std::unique_lock<std::mutex> l(progress->lock);
    // Block() sets started after UpdateIfNeeded() has returned, so once this wait ends the new
    // colour must already be on the display.
    progress->changed.wait(l, [&] { return progress->started; });
  }
  // The handler is still running, the window's thread blocked in it.
  EXPECT_TRUE(ColorIs(PixelAt(progress, 5, 5), kGreen));
  {
    std::lock_guard<std::mutex> l(progress->lock);
    // The handler has to be let go before the test ends, because ShownWindow's destructor locks
    // the window and would otherwise wait for it for ever.
    progress->released = true;
    progress->changed.notify_all();
  }
  ASSERT_TRUE(kit::testing::WaitForIdle());
}

namespace {

std::mutex sOrderLock;
std::vector<std::string> sOrder;

// Called from window destructors, which may run in different threads, so the list has its own
// mutex.
void Record(const char* what) {
  std::lock_guard<std::mutex> l(sOrderLock);
  sOrder.push_back(what);
}

// Refuses the close box and asks the application to quit instead.
class MainLike : public BWindow {
 public:
  MainLike() : BWindow(BRect(0, 0, 99, 49), "Main", B_TITLED_WINDOW, B_NOT_RESIZABLE) {}
  ~MainLike() override { Record("main"); }
  // Returning false keeps this window open for the moment. It goes away when the application
  // handles the posted message and quits its windows, so be_app must exist by then.
  bool QuitRequested() override {
    be_app->PostMessage(B_QUIT_REQUESTED);
    return false;
  }
};

class AboutLike : public BWindow {
 public:
  AboutLike()
      : BWindow(BRect(10, 10, 59, 39), "About", B_TITLED_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
                B_NOT_RESIZABLE) {}
  ~AboutLike() override { Record("about"); }
};

class WindowsApp : public BApplication {
 public:
  WindowsApp() : BApplication("application/x-vnd.morvane-window-test") {}
  // Main is shown first and the modal window after it, so the close request reaches a window whose
  // other input is blocked. It must get through all the same, or Run() would not return.
  void ReadyToRun() override {
    main->Show();
    about->Show();
    kit::testing::RequestClose(main);  // the main window's close box, under the modal one
  }
  // Members are initialised after the BApplication base and in the order they are declared. Main
  // is therefore created first and listed at index 0; swapping these two lines would break the
  // test's WindowAt(0) check.
  MainLike* main = new MainLike;
  AboutLike* about = new AboutLike;
};

}  // namespace

TEST(WindowAppTest, TheMainWindowsCloseBoxQuitsTheApplicationAndEveryWindowMainFirst) {
  kit::testing::UseMemoryDisplay();
  WindowsApp* app = new WindowsApp;
  ASSERT_EQ(app->CountWindows(), 2);
  EXPECT_EQ(app->WindowAt(0), app->main) << "windows are listed in creation order";
  app->Run();
  // The windows must be gone when Run() returns, before the application object is deleted. From
  // here on main and about are dangling pointers.
  EXPECT_EQ(app->CountWindows(), 0);
  delete app;
  std::lock_guard<std::mutex> l(sOrderLock);
  EXPECT_EQ(sOrder, (std::vector<std::string>{"main", "about"}));
}

TEST(WindowTest, InputWhileABusyWindowIsUnderAModalOneIsNotActedOnLater) {
  kit::testing::UseMemoryDisplay();
  SlowWindow* busy = new SlowWindow(BRect(0, 0, 99, 49));
  InputView* view = new InputView(BRect(0, 0, 99, 49), "view");
  busy->AddChild(view);
  ShownWindow main(busy);
  main.Show();
  busy->PostMessage('slow');
  {
    std::unique_lock<std::mutex> l(busy->lock);
    busy->changed.wait(l, [&] { return busy->started; });
  }
  // As when a long handler opens an alert: the window's thread is busy while
  // the modal window is up.
  BWindow* alert = new BWindow(BRect(10, 10, 59, 39), "Alert", B_MODAL_WINDOW_LOOK,
                               B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE);
  alert->Show();  // the busy window keeps the process from being idle: poll
  MemoryDisplay::WindowState state;
  // Polls for up to 500 x 2 ms, one second. The result of GetWindowState() is ignored because a
  // lookup that fails is simply tried again.
  for (int i = 0; i < 500 && !state.shown; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kit::testing::UseMemoryDisplay()->GetWindowState(alert->DisplayWindow(), &state);
  }
  ASSERT_TRUE(state.shown);
  // Sent while the alert is up and the busy thread cannot handle anything, so this input has to
  // wait or be dropped.
  kit::testing::Click(busy, BPoint(10, 10));
  kit::testing::TypeText(busy, "x");
  ASSERT_TRUE(alert->Lock());
  // The alert quits before the busy handler is released. When the busy thread gets to its messages
  // no modal window is left, so the click must be refused because of when it was made, not when it
  // is handled.
  alert->Quit();
  {
    std::lock_guard<std::mutex> l(busy->lock);
    busy->released = true;
    busy->changed.notify_all();
  }
  ASSERT_TRUE(kit::testing::WaitForIdle());
  ASSERT_TRUE(busy->Lock());
  EXPECT_TRUE(view->events.empty());
  EXPECT_TRUE(view->typed.empty());
  busy->Unlock();
}

TEST(WindowTest, AViewInvalidatedWhileDrawingIsDrawnAgain) {
  class Blinking : public FillView {
   public:
    Blinking() : FillView(BRect(0, 0, 9, 9), "blinking", kRed, kWhite) {}
    // FillView::Draw raises draws first, so the branch runs only in the first pass. That pass has
    // already painted red; green appears only if the Invalidate() made during drawing leads to a
    // second pass, which does not invalidate again.
    void Draw(BRect update) override {
      FillView::Draw(update);
      if (draws == 1) {
        SetFill(kGreen);
        Invalidate();
      }
    }
  };
  ShownWindow window(NewWindow(BRect(0, 0, 19, 19)));
  Blinking* view = new Blinking;
  window->AddChild(view);
  window.Show();
  ASSERT_TRUE(window->Lock());
  // Exactly 2: a count of 1 would mean the request was lost, and more would mean needless
  // redrawing.
  EXPECT_EQ(view->draws, 2);
  window->Unlock();
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 5, 5), kGreen));
}

TEST(WindowTest, DrawingFromAHandlerIsPresentedByFlush) {
  class Drawing : public SlowWindow {
   public:
    Drawing() : SlowWindow(BRect(0, 0, 19, 19)) {}
    // Draws outside Draw() and then blocks, so only the Flush() can bring the pixels to the
    // display before the test looks. Child 0 is the plain view the test adds.
    void MessageReceived(BMessage* message) override {
      if (message->what != 'draw')
        return SlowWindow::MessageReceived(message);
      BView* view = ChildAt(0);
      view->SetHighColor(kBlue);
      view->FillRect(BRect(0, 0, 4, 4));
      view->Flush();
      Block();
    }
  };
  kit::testing::UseMemoryDisplay();
  Drawing* drawing = new Drawing;
  drawing->AddChild(new BView(BRect(0, 0, 19, 19), "plain", B_FOLLOW_NONE, 0));
  ShownWindow window(drawing);
  window.Show();
  drawing->PostMessage('draw');
  {
    std::unique_lock<std::mutex> l(drawing->lock);
    drawing->changed.wait(l, [&] { return drawing->started; });
  }
  EXPECT_TRUE(ColorIs(PixelAt(drawing, 4, 4), kBlue));
  // The filled rectangle includes its edges and covers 5 x 5 pixels, 0 to 4 each way. Pixel (5, 5)
  // is the first one diagonally outside and keeps the white background.
  EXPECT_TRUE(ColorIs(PixelAt(drawing, 5, 5), kWhite));
  {
    std::lock_guard<std::mutex> l(drawing->lock);
    drawing->released = true;
    drawing->changed.notify_all();
  }
  ASSERT_TRUE(kit::testing::WaitForIdle());
}

TEST(WindowTest, AShownWindowResizedKeepsItsPlaceAndRedrawsAtTheNewSize) {
  ShownWindow window(NewWindow(BRect(40, 30, 139, 79), "Growing"));
  BView* view = new BView(BRect(0, 0, 99, 49), "fill", B_FOLLOW_ALL_SIDES, 0);
  view->SetViewColor(kBlue);
  window->AddChild(view);
  window.Show();

  ASSERT_TRUE(window->Lock());
  // Width and height here are right minus left and bottom minus top, so 149 and 59 mean 150 x 60
  // pixels. With the origin kept, the frame ends at (40 + 149, 30 + 59) = (189, 89).
  // B_NOT_RESIZABLE does not stop a resize made by the program.
  window->ResizeTo(149, 59);
  EXPECT_EQ(window->Bounds(), BRect(0, 0, 149, 59));
  EXPECT_EQ(view->Frame(), BRect(0, 0, 149, 59)) << "the view follows all sides";
  window->Unlock();
  ASSERT_TRUE(kit::testing::WaitForIdle());

  MemoryDisplay::WindowState state = StateOf(window.get());
  EXPECT_TRUE(state.shown);
  EXPECT_EQ(state.spec.frame, BRect(40, 30, 189, 89));
  EXPECT_TRUE(ColorIs(PixelAt(window.get(), 149, 59), kBlue));
  // Input reaches the new native window, also beyond the old size.
  InputView* corner = new InputView(BRect(110, 45, 149, 59), "corner");
  ASSERT_TRUE(window->Lock());
  window->AddChild(corner);
  window->Unlock();
  // The point lies beyond the old edges at x = 99 and y = 49 and inside corner, which is added
  // after view and so lies above it.
  kit::testing::Click(window.get(), BPoint(120, 50));
  ASSERT_TRUE(kit::testing::WaitForIdle());
  ASSERT_TRUE(window->Lock());
  EXPECT_NE(std::find(corner->events.begin(), corner->events.end(), "down"), corner->events.end());
  window->Unlock();
}
