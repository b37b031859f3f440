/*
 * Picks the disk share's name by the version reported, and fetches that version while it is
 * unknown.
 */
#include "PelorinDescription.h"

#include "PelorinXMLRPC.h"
#include "VersionNumber.h"

namespace pelremote {

wxString PelorinDescription::GetDriveName() const {
  const auto fields = VersionFields(version_.ToStdString());
  // A missing field counts as 0: "2" alone gives the HD name, "1" alone does not.
  const unsigned long long major = fields.size() > 0 ? fields[0] : 0;
  const unsigned long long minor = fields.size() > 1 ? fields[1] : 0;
  if (major > 1 || (major == 1 && minor >= 8)) return name_ + " HD";
  return "Hard Drive";
}

void PelorinDescription::FetchInfo() {
  if (!version_.empty()) return;
  PelorinXMLRPC client;
  wxString version;
  wxString model;
  if (client.GetVersionInfo(GetHost(), version, model)) SetInfo(version, model);
}

}  // namespace pelremote
