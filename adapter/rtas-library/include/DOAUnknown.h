#pragma once
// COM-style reference counting behind the interfaces the engine obtains by id.
#include <cstdint>
#include <cstring>

namespace DOA {

// 16-byte interface id, laid out and compared as the COM GUID.
struct GUID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
};
static_assert(sizeof(GUID) == 16);

inline bool IsEqualID(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

inline constexpr GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr std::int32_t kNoInterface = static_cast<std::int32_t>(0x80004002u);

class IUnknown {
 public:
  virtual std::int32_t QueryInterface(const GUID& id, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;
  virtual ~IUnknown() = default;
};

class INondelegatingUnknown {
 public:
  virtual std::int32_t NondelegatingQueryInterface(const GUID& id, void** out) = 0;
  virtual std::uint32_t NondelegatingAddRef() = 0;
  virtual std::uint32_t NondelegatingRelease() = 0;
  virtual ~INondelegatingUnknown() = default;
};

class CUnknown : public INondelegatingUnknown {
 public:
  // The outer unknown of an aggregated object; null makes the object its own outer.
  explicit CUnknown(IUnknown* outer = nullptr);
  ~CUnknown() override;
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;

  std::int32_t NondelegatingQueryInterface(const GUID& id, void** out) override;
  std::uint32_t NondelegatingAddRef() override;
  std::uint32_t NondelegatingRelease() override;

  // out ← interface, with one more reference taken through it.
  std::int32_t GetInterface(IUnknown* interface, void** out);
  std::int32_t GetInterface(INondelegatingUnknown* interface, void** out);

  // The unknown that interface operations forward to: the outer one, else this object.
  IUnknown* GetOuterUnknown() const { return m_outer; }
  bool IsAggregated() const { return m_outer != &m_self; }
  std::uint32_t GetReferenceCount() const { return m_count; }

  static std::int32_t LiveObjectCount();

 private:
  // The object's own identity seen as an IUnknown: forwards to the non-delegating
  // operations, so a non-aggregated object is its own outer unknown.
  class Self final : public IUnknown {
   public:
    explicit Self(CUnknown* owner) : m_owner(owner) {}
    std::int32_t QueryInterface(const GUID& id, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

   private:
    CUnknown* m_owner;
  };

  std::uint32_t m_count = 1;
  IUnknown* m_outer;
  Self m_self{this};
};

}  // namespace DOA
