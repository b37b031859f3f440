#pragma once
// The user interface of an older-model plug-in; the plug-in owns it.
class CPlugIn;

class CPlugInUserInterface {
 public:
  explicit CPlugInUserInterface(CPlugIn* owner) : m_owner(owner) {}
  virtual ~CPlugInUserInterface() = default;
  CPlugInUserInterface(const CPlugInUserInterface&) = delete;
  CPlugInUserInterface& operator=(const CPlugInUserInterface&) = delete;

  CPlugIn* GetOwner() const { return m_owner; }

 private:
  CPlugIn* m_owner;
};
