#pragma once
// A row of the page tables: the pages the store and another host serve, the page the
// program opens, and what the person then does. In the texts, {F} is the store's "forvane"
// document, {D} its plain address, {STORE} and {OTHER} the hosts' addresses, {OPEN} the
// page opened, and {FILL}, {LEFT} and {RIGHT} styles of an element that covers the window
// or its half.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/PersonsAct.h"

namespace enginetest {

struct PageRow {
  const char* name;
  // Pages of the store (path to body), then of the other host.
  std::map<std::string, std::string> storePages;
  std::map<std::string, std::string> otherPages;
  // What the program opens (a store path, or an address from {OTHER} or {STORE}), and the event line that shows it
  // has been shown.
  std::string open = "/main.html";
  std::string opened = "DocumentComplete {OPEN}";
  std::vector<PersonsAct> acts{};
  // A store path that answers with a redirect to the store's document.
  const char* redirect = nullptr;
};

inline std::ostream& operator<<(std::ostream& out, const PageRow& row) { return out << row.name; }

}  // namespace enginetest
