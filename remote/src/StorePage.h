#pragma once
// The store side of the Forvane dialog: the store page's address, built from the unit's
// and the program's versions, and the links its browser hands over. Files the store
// hands over never reach the browser; they go to the dialog after the browser's
// navigation callback has returned.
#include <wx/string.h>

#include "TavistoNavigateEvent.h"

namespace pelremote {

class InstallPlugins;
class TavistoWindow;

class StorePage {
 public:
  // Takes the dialog, the unit's host (empty without a unit) and the dialog's browser,
  // and opens the local start page.
  void Start(InstallPlugins* owner, const wxString& host, TavistoWindow* browser);
  void LoadStorePage();
  void OnNavigate(TavistoNavigateEvent& event);

  const wxString& GetHost() const { return host_; }

 private:
  InstallPlugins* owner_ = nullptr;
  wxString host_;
  TavistoWindow* browser_ = nullptr;
};

// "version=<unit>&rt=1.4.<build date>&ison=1", the store's query before its encoding.
wxString StoreQuery(const wxString& unitVersion, const wxString& buildDate);

}  // namespace pelremote
