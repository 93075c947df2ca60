#pragma once

// A shell-window list of the test's own, registered in this process in place of the
// Shell's, so the Explorer folder reader can be run on windows Wine does not have.
// Every object counts its references; the test holds one on each and can tell
// afterwards whether the reader let go of all the others.

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace velkin::testing {

// One shell window (an Explorer tab) as the list hands it out.
struct FakeTab {
  enum class Fault { None, ItemFails, NotABrowser, NoHandle, NoLocation };
  uint64_t top = 0;       // its top-level window
  std::wstring location;  // its location address
  HWND view = nullptr;    // the tab's own window; none: the tab offers no shell browser
  Fault fault = Fault::None;
};

class FakeShellWindowList {
 public:
  struct Options {
    bool create_fails = false;  // the class refuses to make the list
    bool count_fails = false;   // the list cannot tell its length
  };
  FakeShellWindowList(std::vector<FakeTab> tabs, Options options);
  FakeShellWindowList(std::vector<FakeTab> tabs) : FakeShellWindowList(std::move(tabs), Options{}) {}
  ~FakeShellWindowList();
  FakeShellWindowList(const FakeShellWindowList&) = delete;
  FakeShellWindowList& operator=(const FakeShellWindowList&) = delete;

  // Registered for this thread's apartment; the thread must be in one.
  bool registered() const { return cookie_ != 0; }
  // References held by anyone but the test and the registration, over all the objects.
  long references_held_elsewhere() const;

  class Objects;

 private:
  std::unique_ptr<Objects> objects_;
  DWORD cookie_ = 0;
};

}  // namespace velkin::testing
