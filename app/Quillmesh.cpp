#include <cstdio>

#include "app/Unit1.h"

int main() {
  if (!Application->Initialize()) {
    std::fprintf(stderr, "quillmesh: cannot open a display: %s\n", Application->InitError().c_str());
    return 1;
  }
  Application->SetTitle(kApplicationTitle);
  Application->CreateForm(form1);
  Application->Run();
  return 0;
}
