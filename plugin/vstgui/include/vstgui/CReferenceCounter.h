#pragma once
// Base of every toolkit object: created with one reference, destroyed with the last.
#include <cstdint>

namespace VSTGUI {

class CReferenceCounter {
 public:
  CReferenceCounter() = default;
  virtual ~CReferenceCounter() = default;
  CReferenceCounter(const CReferenceCounter&) = delete;
  CReferenceCounter& operator=(const CReferenceCounter&) = delete;

  virtual void forget() {
    if (nbReference-- == 1) delete this;
  }
  virtual void remember() { ++nbReference; }
  std::int32_t getNbReference() const { return nbReference; }

 private:
  std::int32_t nbReference = 1;
};

}  // namespace VSTGUI
