#include "kaduApp.h"

int main() {
  new kaduApp();
  be_app->Run();
  delete be_app;
  return 0;
}
