#pragma once
// The base of every widget style: named flags, an optional hit-test function and a name.
// Every style ever constructed joins one process-wide registry (which holds a reference)
// so that forms can find styles by name.
#include <cstdint>

#include "SPoint.h"
#include "VObject.h"

namespace VFoundation {
class VColour;
class VDictionary;
class VImage;
class VString;
class VXMLFile;
}  // namespace VFoundation

namespace VCtrl {

class Ctrl;
using VFoundation::SPoint;
using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VString;

enum CtrlStyleFlag : std::uint32_t {
  kStyleHighlight = 1,
  kStyleNoDefaultDrawing = 2,
  kStyleNoMouseOverEvent = 4,
};

class CtrlStyle : public VObject {
 public:
  using HitTestFunction = bool (*)(Ctrl* control, const SPoint& point);

  explicit CtrlStyle(VClass* record = nullptr, std::uint32_t flags = 0);
  CtrlStyle(const CtrlStyle&) = delete;
  CtrlStyle& operator=(const CtrlStyle&) = delete;
  ~CtrlStyle() override;

  static VClass* StaticClass();

  // "name" and the three flags.
  bool SerializeAsXML(VFoundation::VXMLFile& file) override;

  // Indexes count from 1 (bit value 1 << (index - 1)); 0 or less means 1.
  virtual const char* GetFlagName(std::int32_t index);
  virtual bool GetFlag(std::int32_t index);
  // Only sets: with on false nothing changes.
  virtual void SetFlag(bool on, std::int32_t index);
  // A new dictionary (the caller's): "Style name" and a boolean VValue per flag name.
  virtual VFoundation::VDictionary* GetProperties();
  // Clears the flags, then sets those whose name is present with a true value.
  virtual void SetProperties(VFoundation::VDictionary* properties);

  // The colours a style leads with, for widgets that take any style (the image view: 0 the
  // border, 1 the background). Null where the style has no such colour.
  virtual const VFoundation::VColour* GetColourAt(std::int32_t index);
  // Likewise the images a style leads with (the dial: 0 its background). Null where the
  // style has no such image.
  virtual VFoundation::VImage* GetImageAt(std::int32_t index);

  std::uint32_t GetFlags() const { return m_flags; }
  bool HasFlag(std::uint32_t bits) const { return (m_flags & bits) != 0; }
  HitTestFunction GetHitTestFunction() const { return m_hitTest; }
  void SetHitTestFunction(HitTestFunction function) { m_hitTest = function; }
  // The name or the shared empty string.
  VString* GetName() const;
  void SetName(const char* name);

  // The first registered style of that name; null for a null name or none.
  static CtrlStyle* FindStyle(const char* name);
  static void ClearRegistry();
  static std::int32_t RegisteredCount();
  static CtrlStyle* RegisteredAt(std::int32_t index);

 protected:
  HitTestFunction m_hitTest = nullptr;
  std::uint32_t m_flags;
  VString* m_name = nullptr;
};

}  // namespace VCtrl
