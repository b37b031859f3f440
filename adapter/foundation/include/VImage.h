#pragma once
// A picture held as a 32-bit bottom-up DIB section (B G R A, premultiplied when it has
// alpha), with the name of the file it came from.
#include <cstdint>

#include "VObject.h"
#include "win/gdi.h"
#include "win/types.h"

namespace VFoundation {

class VString;

class VImage : public VObject {
 public:
  explicit VImage(VClass* record = nullptr);
  ~VImage() override;
  VImage(const VImage&) = delete;
  VImage& operator=(const VImage&) = delete;

  static VClass* StaticClass();

  // Deletes the current bitmap and owns the new one; the size follows it (0 for null).
  void SetBitmap(win::HBITMAP bitmap);
  win::HBITMAP GetBitmap() const { return m_bitmap; }
  bool HasAlpha() const { return m_hasAlpha; }
  std::int32_t GetWidth() const { return m_width; }
  std::int32_t GetHeight() const { return m_height; }

  // The shared empty string when unnamed; not retained for the caller.
  VString* GetName() const;
  void SetName(const char* text);

  // 0xAARRGGBB at column x of memory row y (row 0 is the bottom); 0 outside the image,
  // without a bitmap, or for a bitmap that is not a one-plane 32-bit DIB section.
  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const;

  // The module of the "TARGA" resources; only the first call counts.
  static void SetResourceInstance(win::HMODULE module);
  // Relative file names fall back to this folder. Shared; callers set its text.
  static VString* GetImageFolder();

  // Decodes the "TARGA" resource of that id into this image. An absent resource gives
  // false silently; one that cannot be loaded is logged.
  bool LoadTargaResource(std::int32_t id);
  // A new TGA image (count 1, the caller's), or null.
  static VImage* ImageFromFile(const char* name);

 private:
  friend class VImageIOTarga;

  win::HBITMAP m_bitmap = nullptr;
  VString* m_name = nullptr;
  bool m_hasAlpha = false;
  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
};

}  // namespace VFoundation
