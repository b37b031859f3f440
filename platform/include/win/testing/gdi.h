#pragma once
// What tests and the testbed read about drawing: object counters (leaks, double deletes,
// stale handles) and pictures written as PNG files.
#include <string>

#include "win/api.h"
#include "win/gdi.h"

namespace PELORIN_PLATFORM_API win {
namespace gdi_testing {

enum class ObjectKind { Pen, Brush, Font, Bitmap, Region, Dc, Count };

struct ObjectCounts {
  long live = 0;       // created and not yet deleted
  long created = 0;    // since the process started
  long badHandle = 0;  // calls that named a deleted, foreign or wrong-kind handle
  long refused = 0;    // deletions refused because the object was selected or saved in a context
};

ObjectCounts Counts(ObjectKind kind);

// Live objects of every kind together; a test compares it before and after its work.
long LiveObjects();

// Fonts created through CreateFont / CreateFontIndirect since the process started.
long FontsCreated();

// Writes what `dc` shows (its selected bitmap or its surface) as an RGB PNG file.
bool WritePng(HDC dc, const std::string& path);
bool WriteBitmapPng(HBITMAP bitmap, const std::string& path);

}  // namespace gdi_testing
}  // namespace win
