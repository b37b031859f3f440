#pragma once
// A host control bound to one parameter of the hosted plug-in: 0 to 1 in hundredths. Its
// value text is the plug-in's own display while the control sits on the plug-in's value,
// and a percentage while the two differ (a value the host has not applied yet).
#include <cstdint>

#include "CPluginControl_Linear.h"
#include "host_abi.h"

class CPluginWrapperInterface;

class CPluginControl_VST : public CPluginControl_Linear {
 public:
  // Parameter i has the id 'kvlm' + i.
  static constexpr std::uint32_t kFirstId = FourCC("kvlm");

  CPluginControl_VST(CPluginWrapperInterface* wrapper, std::uint32_t id, const char* name, double defaultValue);

  void GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const override;

 private:
  CPluginWrapperInterface* m_wrapper;
  std::uint32_t m_id;
};
