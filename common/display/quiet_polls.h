// How many busy polls in a row a backend may answer "no key" without looking: it knows no key
// can arrive and nothing falls due before then. The backend keeps the count; its time core sets
// it at each look and ends it when something may have come.
#pragma once

namespace voltwise {

class QuietPolls {
 public:
  // The next `polls` busy polls may be answered without a look.
  void allow(int polls) { left_ = polls; }
  // The next poll looks (a key came, a pause began, the clock is due).
  void end() { left_ = 0; }
  // Takes one quiet poll; false when the poll must look.
  bool take() {
    if (left_ <= 0) return false;
    --left_;
    return true;
  }

 private:
  int left_ = 0;
};

}  // namespace voltwise
