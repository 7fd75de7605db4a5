#include <cstdio>
#include <string>

#include "app/Unit1.h"
#include "platform/rtl/ErrorLines.h"
#include "platform/rtl/SysUtils.h"

int main() {
  std::string folder, reason;
  if (!FindExecutableFolder(&folder, &reason)) {
    WriteErrorLine(reason);
    return 1;
  }
  if (!Application->Initialize()) {
    std::fprintf(stderr, "quillmesh: cannot open a display: %s\n", Application->InitError().c_str());
    return 1;
  }
  Application->SetTitle(kApplicationTitle);
  Application->CreateForm(form1);
  Application->Run();
  return 0;
}
