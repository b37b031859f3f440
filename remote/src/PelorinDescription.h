#pragma once
// One unit as the program knows it: its discovery name and address, and the version
// and model it reported. Copied by value into every launcher.
#include <wx/string.h>

#include <cstdint>

namespace pelremote {

class PelorinDescription {
 public:
  PelorinDescription() = default;
  PelorinDescription(std::int32_t id, const wxString& name, const wxString& ip)
      : id_(id), useIP_(true), name_(name), ip_(ip) {}

  std::int32_t GetId() const { return id_; }
  // By reference: the unit list compares them for every unit at every announcement and
  // poll, and a copy each would be an allocation each.
  const wxString& GetName() const { return name_; }
  const wxString& GetIP() const { return ip_; }
  const wxString& GetVersion() const { return version_; }
  const wxString& GetModel() const { return model_; }
  // Units are always addressed by their IP text.
  const wxString& GetHost() const { return useIP_ ? ip_ : name_; }
  // The unit's disk share: "<name> HD" from 1.8 on, "Hard Drive" before.
  wxString GetDriveName() const;

  void SetIP(const wxString& ip) { ip_ = ip; }
  void SetInfo(const wxString& version, const wxString& model) {
    version_ = version;
    model_ = model;
  }
  // Asks the unit for its version and model once, while the version is unknown.
  void FetchInfo();

 private:
  std::int32_t id_ = 0;
  bool useIP_ = true;
  wxString name_;
  wxString ip_;
  wxString version_;
  wxString model_;
};

}  // namespace pelremote
