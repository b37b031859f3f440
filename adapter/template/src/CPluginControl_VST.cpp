/*
 * Turns a host control value into text for one plug-in parameter. The plug-in is asked to describe
 * only the value it currently holds, so its own text is used when the host's value matches that;
 * any other value is shown as a percentage.
 */
#include "CPluginControl_VST.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "CPluginWrapperInterface.h"
#include "ControlValues.h"

namespace {
constexpr double kStep = 0.01;
constexpr std::uint8_t kFlags = 1;
// Closer than this, the host's value is the plug-in's.
constexpr double kSameValue = 0.005;
// The plug-in's display texts are at most this long.
constexpr std::size_t kDisplayBytes = 64;
}  // namespace

CPluginControl_VST::CPluginControl_VST(CPluginWrapperInterface* wrapper, std::uint32_t id, const char* name,
                                       double defaultValue)
    : CPluginControl_Continuous(id, name, 0.0, 1.0, defaultValue, kFlags, nullptr, nullptr),
      CPluginControl_Linear(id, name, 0.0, 1.0, kStep, defaultValue, kFlags, nullptr, nullptr),
      m_wrapper(wrapper),
      m_id(id) {}

void CPluginControl_VST::GetValueText(char* buffer, std::int32_t maximum, std::int32_t value) const {
  if (!buffer || maximum <= 0) return;
  const int parameter = static_cast<int>(m_id - kFirstId);
  // Without a wrapper the comparison is against 0, so host values below 0.005 give an empty text.
  const double plugIn = m_wrapper ? m_wrapper->GetParameter(parameter) : 0.0;
  const double host = ControlValueToDouble(value, 0.0, 1.0);
  if (std::fabs(host - plugIn) < kSameValue) {
    char display[kDisplayBytes] = {};
    if (m_wrapper) m_wrapper->GetParamDisplay(parameter, display);
    display[kDisplayBytes - 1] = 0;
    // The buffer must hold maximum characters plus the terminator.
    std::snprintf(buffer, static_cast<std::size_t>(maximum) + 1, "%s", display);
    return;
  }
  // The cast truncates: 0.257 shows as 25%.
  std::snprintf(buffer, static_cast<std::size_t>(maximum) + 1, "%d%%", static_cast<int>(host * 100.0));
}
