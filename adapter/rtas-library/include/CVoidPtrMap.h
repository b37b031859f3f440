#pragma once
// The older plug-in model's map from a 32-bit key to a pointer. A failed allocation and a
// null pointer given to Insert throw the model's -1.
#include <cstdint>
#include <map>

class CVoidPtrMap {
 public:
  CVoidPtrMap();
  ~CVoidPtrMap();
  CVoidPtrMap(const CVoidPtrMap&) = delete;
  CVoidPtrMap& operator=(const CVoidPtrMap&) = delete;

  // Null when the key is absent.
  void* Find(std::int32_t key) const;
  void Remove(std::int32_t key);
  // Replaces an earlier pointer under the key.
  void Insert(std::int32_t key, void* pointer);
  // A debugging aid: prints the map's address and every entry in key order on the standard
  // output. It prints addresses, so it has no place in a release log.
  void Dump() const;

 private:
  std::map<std::int32_t, void*>* m_map;
};
