#pragma once
// Reading and writing images in one file format.
#include <cstdint>

#include "VString.h"

namespace VFoundation {

class VData;
class VImage;

class IImageIO {
 public:
  virtual ~IImageIO() = default;

  // A new image (count 1, the caller's), or null.
  virtual VImage* ReadFile(const char* name) = 0;
  virtual VImage* ReadFile(const VString& name) { return ReadFile(name.CString()); }
  // True when the whole file was written.
  virtual bool WriteFile(VImage* image, const VString& name) = 0;
  // Kept for the interface's order of operations; no format gives it a meaning.
  virtual std::int32_t Reserved() = 0;
  // Decodes whole-file bytes into the image; true on success.
  virtual bool Decode(VData* data, VImage* image) = 0;
};

}  // namespace VFoundation
