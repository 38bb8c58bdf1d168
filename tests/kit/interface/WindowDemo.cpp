// A small program with one window, for the screenshot tool's test: a white
// window of 200 x 100 with a red square at (10, 10)-(29, 29).
#include "Application.h"
#include "View.h"
#include "Window.h"

namespace {

class DemoApp : public BApplication {
 public:
  DemoApp() : BApplication("application/x-vnd.morvane-kit-demo") {}
  void ReadyToRun() override {
    BWindow* window = new BWindow(BRect(50, 60, 249, 159), "Kit demo", B_TITLED_WINDOW,
                                  B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
    BView* background = new BView(window->Bounds(), "background", B_FOLLOW_ALL_SIDES, 0);
    background->SetViewColor(255, 255, 255);
    BView* square = new BView(BRect(10, 10, 29, 29), "square", B_FOLLOW_NONE, 0);
    square->SetViewColor(255, 0, 0);
    background->AddChild(square);
    window->AddChild(background);
    window->Show();
  }
};

}  // namespace

int main() {
  DemoApp app;
  app.Run();
  return 0;
}
