// A component that writes its name into a log as it is destroyed, to show the order of destruction.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/Classes.h"

class Logged : public TComponent {
 public:
  Logged(TComponent* owner, std::string name, std::vector<std::string>* log)
      : TComponent(owner), name_(std::move(name)), log_(log) {}
  ~Logged() override { log_->push_back(name_); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};
