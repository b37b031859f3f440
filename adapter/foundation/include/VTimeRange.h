#pragma once
// A start time and a duration, in seconds.
#include "VObject.h"

namespace VFoundation {

class VTimeRange : public VObject {
 public:
  VTimeRange(double start = 0.0, double duration = 0.0);
  ~VTimeRange() override;
  VTimeRange(const VTimeRange&) = delete;
  VTimeRange& operator=(const VTimeRange&) = delete;

  static VClass* StaticClass();

  // VObject
  VTimeRange* Copy() override;
  // Start, then duration, each a 64-bit double.
  void Serialize(VAIFile& file) override;
  // "startTime" and "duration".
  bool SerializeAsXML(VXMLFile& file) override;
  // "[VTimeRange] start:1.5000 duration:2.2500".
  VString Description() override;
  // Same class, exactly the same start and duration.
  bool IsEqual(VObject* other) override;

  double GetStart() const { return m_start; }
  double GetDuration() const { return m_duration; }
  void SetStart(double start) { m_start = start; }
  void SetDuration(double duration) { m_duration = duration; }

 private:
  double m_start;
  double m_duration;
};

}  // namespace VFoundation
