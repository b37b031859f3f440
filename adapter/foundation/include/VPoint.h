#pragma once
// A point as a reference-counted object: serialised, described, and given a text form.
#include "SPoint.h"
#include "VObject.h"

namespace VFoundation {

class VPoint : public VObject {
 public:
  VPoint();
  explicit VPoint(const SPoint& point);
  VPoint(const VPoint& other);
  VPoint& operator=(const VPoint& other);
  ~VPoint() override;

  static VClass* StaticClass();
  // The shared (0, 0) point; callers neither retain nor release it.
  static VPoint* ZeroPoint();

  // VObject
  VPoint* Copy() override;
  // x, then y, as 32-bit integers.
  void Serialize(VAIFile& file) override;
  // "x" and "y"; a missing attribute leaves its coordinate unchanged.
  bool SerializeAsXML(VXMLFile& file) override;
  // "[%s] x:%i y:%i"
  VString Description() override;

  // A new string "x,y"; the caller releases it.
  virtual VString* GetTextValue();
  // "x,y": the first two values; a negative or missing one becomes 0.
  virtual void SetTextValue(const char* text);

  const SPoint& GetPoint() const { return m_point; }
  void SetPoint(const SPoint& point) { m_point = point; }

 private:
  SPoint m_point;
};

}  // namespace VFoundation
