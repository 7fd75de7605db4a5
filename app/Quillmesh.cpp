#include <cstdio>

#include "app/Unit1.h"

int main() {
  if (!Application->Initialize()) {
    std::fprintf(stderr, "quillmesh: no display to show on (%s); it needs an X11 or Wayland session\n",
                 Application->InitError().c_str());
    return 1;
  }
  Application->SetTitle(kApplicationTitle);
  Application->CreateForm(form1);
  Application->Run();
  return 0;
}
