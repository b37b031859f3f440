#pragma once
// An optional custom editor a template build may hand its processes. The process calls only
// the control-change report and the hit test; the other operations belong to the editor.
#include <cstdint>

class ITemplateCustomUI {
 public:
  explicit ITemplateCustomUI(void* owner) : m_owner(owner) {}
  virtual ~ITemplateCustomUI() = default;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Draw() = 0;
  virtual std::int32_t OnControlValueChanged(std::int32_t control, std::int32_t value) = 0;
  virtual void MouseDown(std::int32_t first, std::int32_t second) = 0;
  virtual void GetRect(std::int32_t* width, std::int32_t* height) = 0;
  virtual void SetRect(std::int32_t width, std::int32_t height) = 0;
  virtual void Idle() = 0;
  virtual std::int32_t HitTest(std::int32_t first, std::int32_t second, std::int32_t* control) = 0;

  void* GetOwner() const { return m_owner; }

 private:
  void* m_owner;
};
