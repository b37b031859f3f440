#include "TavistoWindow.h"

#include "StorePage.h"

#include <string>

#include "BuildInfo.h"
#include "EncodeQuery.h"
#include "FailurePage.h"
#include "InstallPlugins.h"
#include "PelorinXMLRPC.h"
#include "PlaceholderName.h"
#include "RemoteMessages.h"

namespace pelremote {

wxString StoreQuery(const wxString& unitVersion, const wxString& buildDate) {
  const wxString programVersion = wxString::Format("%s.%s", kProgramVersion, buildDate);
  return "version=" + unitVersion + "&rt=" + programVersion + "&ison=1";
}

void StorePage::Start(InstallPlugins* owner, const wxString& host, TavistoWindow* browser) {
  owner_ = owner;
  host_ = host;
  browser_ = browser;
  browser_->OpenUrl(LocalPageUrl("HTML/index.htm"));
}

void StorePage::LoadStorePage() {
  // The address the program comes with names no server: the page engine is not given it.
  if (IsPlaceholderName(owner_->GetStoreHost())) {
    browser_->ShowHtml(StoreNotSetPageHtml());
    return;
  }
  owner_->SetStatus(RemoteMessages::Get().loadingForvane);
  // Without an answer the store is still shown, for any unit version.
  wxString version, model;
  if (!host_.empty() && !PelorinXMLRPC().GetVersionInfo(host_, version, model)) version.clear();
  const std::string query = StoreQuery(version, BuildDate()).utf8_string();
  const auto* bytes = reinterpret_cast<const unsigned char*>(query.data());
  browser_->OpenUrl("http://" + owner_->GetStoreHost() + "?" + EncodeQuery(bytes, query.size(), false));
}

void StorePage::OnNavigate(TavistoNavigateEvent& event) {
  const wxString text = event.GetString();
  if (text.empty() || !event.IsFile()) return;
  event.Veto();
  // Posted: the file is run once the browser's callback has returned.
  auto* file = new wxCommandEvent(wxEVT_INSTALLPLUGINS_FILE);
  file->SetString(text);
  owner_->GetEventHandler()->QueueEvent(file);
}

}  // namespace pelremote
