#pragma once
// COM-style reference counting behind the interfaces the engine obtains by id, on the
// platform's COM vocabulary. CUnknown keeps its own counting rules: a plain count, no
// locking, and the object deletes itself when a release brings the count to 0.
#include <cstdint>
#include <cstring>

#include "win/com.h"

namespace DOA {

// Interface ids are the platform's GUIDs, compared byte for byte.
using GUID = win::GUID;

inline bool IsEqualID(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

using win::IID_IUnknown;
inline constexpr std::int32_t kNoInterface = win::E_NOINTERFACE;

// The shape every host-facing interface starts with: the platform's IUnknown operations,
// then a deleting destructor.
class IUnknown : public win::IUnknown {
 public:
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
