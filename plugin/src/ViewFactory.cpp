/*
 * Builds the editor's VSTGUI views by name from a table of descriptions. A single factory, made on
 * first use, holds the system window, the current editor and a cache of bitmaps shared by the
 * views. The window and the editor are handed to views as they are constructed, so both must be
 * set before a view is created. The free functions at the end wrap the factory and return null, or
 * do nothing, when it could not be allocated.
 */
#include "ViewFactory.h"

#include <cstring>
#include <new>

#include "DebugMessage.h"
#include "QuorvinEditor.h"
#include "ViewDescription.h"
#include "vst/AEffGUIEditor.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFrame.h"
#include "vstgui/CHotSpotButton.h"
#include "vstgui/CKickButton.h"
#include "vstgui/CMenuMap.h"
#include "vstgui/CMovieBitmap.h"
#include "vstgui/CMovieMap.h"
#include "vstgui/COnOffButton.h"
#include "vstgui/COptionMenu2.h"
#include "vstgui/CPushButton.h"
#include "vstgui/CQuorvinServerMenu.h"
#include "vstgui/CTextEdit.h"
#include "vstgui/CViewContainer.h"

using namespace VSTGUI;

#define LOG(function, ...) PrettyDebugMessage(__FILE_NAME__, function, __LINE__, __VA_ARGS__)

namespace {

void addHotSpots(HotSpots& view, const ViewDescription& row) {
  // The count is capped at the size of the row's array.
  for (int i = 0; i < row.hotSpotCount && i < kMaxHotSpots; ++i) {
    const ViewHotSpot& s = row.hotSpots[i];
    // The table stores width and height, while CRect wants the right and bottom edges.
    view.addHotSpot(CRect(s.left, s.top, s.left + s.width, s.top + s.height), s.value, true);
  }
}

ViewFactory* instance = nullptr;

// Its bitmaps outlive every editor of the module; they go when the module does, so that
// nothing is left behind by a host that unloads it.
struct ModuleRelease {
  ~ModuleRelease() {
    delete instance;
    // find gives null from here on instead of a dangling pointer.
    instance = nullptr;
  }
} moduleRelease;

}  // namespace

ViewFactory* ViewFactory::get() {
  // After a failed allocation instance stays null, so the next call tries again.
  if (!instance) instance = new (std::nothrow) ViewFactory;
  return instance;
}

// Unlike get, this never creates the factory.
ViewFactory* ViewFactory::find() { return instance; }

ViewFactory::~ViewFactory() {
  // Gives up the cache's own reference; a view that still holds one keeps its bitmap alive.
  for (auto& [id, bitmap] : bitmaps)
    if (bitmap) bitmap->forget();
}

// Views keep the listener they were built with, so a later change of editor reaches only views
// created after it.
CControlListener* ViewFactory::listener() const { return editor; }

CView* ViewFactory::createView(const char* viewName) {
  if (!viewName) return nullptr;
  for (const ViewDescription& row : kViewDescriptions)
    if (std::strcmp(row.viewName, viewName) == 0) return createFromRow(row);
  return nullptr;
}

// The row's class name picks the constructor, and each class uses only the columns it needs. Null
// means an unknown class or a failed allocation.
CView* ViewFactory::createFromRow(const ViewDescription& row) {
  const CRect rect(row.left, row.top, row.left + row.width, row.top + row.height);
  const CPoint offset(row.offsetX, row.offsetY);
  const char* const cls = row.className;
  auto is = [cls](const char* name) { return std::strcmp(cls, name) == 0; };

  if (is("CFrame")) {
    auto* frame = new (std::nothrow) CFrame(rect, systemWindow, editor);
    if (frame) frame->setBackground(getBitmap(row.bitmapId));
    return frame;
  }
  if (is("COnOffButton")) return new (std::nothrow) COnOffButton(rect, listener(), row.tag, getBitmap(row.bitmapId), 0);
  if (is("CPushButton")) return new (std::nothrow) CPushButton(rect, listener(), row.tag, getBitmap(row.bitmapId));
  if (is("CPushDownButton"))
    return new (std::nothrow) CPushDownButton(rect, listener(), row.tag, getBitmap(row.bitmapId));
  if (is("CKickButton"))
    return new (std::nothrow) CKickButton(rect, listener(), row.tag, row.imageHeight, getBitmap(row.bitmapId), offset);
  if (is("CViewContainer")) return new (std::nothrow) CViewContainer(rect, nullptr, getBitmap(row.bitmapId));
  if (is("CMovieBitmap"))
    return new (std::nothrow)
        CMovieBitmap(rect, listener(), row.tag, row.subImages, row.imageHeight, getBitmap(row.bitmapId), offset);
  if (is("CMovieMap")) {
    auto* map = new (std::nothrow)
        CMovieMap(rect, listener(), row.tag, row.subImages, row.imageHeight, getBitmap(row.bitmapId), offset);
    // A map without its hot spots would have no areas to click, so they are added before the view
    // is handed out.
    if (map) addHotSpots(*map, row);
    return map;
  }
  if (is("CMenuMap")) {
    CBitmap* background = getBitmap(row.bitmapId);
    auto* menu = new (std::nothrow)
        CMenuMap(rect, listener(), row.tag, row.subImages, background, getBitmap(row.secondBitmapId));
    if (menu) addHotSpots(*menu, row);
    return menu;
  }
  if (is("CHotSpotButton")) return new (std::nothrow) CHotSpotButton(rect, listener(), row.tag);
  if (is("CTextEdit"))
    return new (std::nothrow) CTextEdit(rect, listener(), row.tag, nullptr, getBitmap(row.bitmapId), 0);
  // The table's name differs from the class built here.
  if (is("COptionMenu"))
    return new (std::nothrow) COptionMenu2(rect, listener(), row.tag, getBitmap(row.bitmapId), nullptr, 0);
  if (is("CQuorvinServerMenu"))
    return new (std::nothrow) CQuorvinServerMenu(rect, listener(), row.tag, getBitmap(row.bitmapId), nullptr, 0);
  return nullptr;
}

// The cache keeps the reference that came with new, so callers must not forget the returned bitmap
// unless they have remembered it themselves.
CBitmap* ViewFactory::getBitmap(std::int32_t resourceId) {
  if (auto found = bitmaps.find(resourceId); found != bitmaps.end()) return found->second;
  // Id 0 stands for a view without a bitmap, and is not counted as missing.
  if (resourceId == 0) return nullptr;
  // Cached even when the resource is missing: it is looked for once per process.
  auto* bitmap = new (std::nothrow) CBitmap(resourceId);
  // A failed allocation is not cached, so a later call can still succeed.
  if (!bitmap) return nullptr;
  bitmaps.emplace(resourceId, bitmap);
  if (!bitmap->isLoaded()) {
    // Counted and logged once per id, since later calls return from the cache above. The unloaded
    // bitmap is still handed out, so callers get an object rather than null.
    ++missing;
    LOG("ViewFactory::getBitmap", "No bitmap %d in the module.\n", static_cast<int>(resourceId));
  }
  return bitmap;
}

// Creates the factory if need be, so the window can be set before any view is asked for.
void ViewFactorySetSystemWindow(void* window) {
  if (ViewFactory* factory = ViewFactory::get()) factory->setSystemWindow(window);
}

void* ViewFactoryGetSystemWindow() {
  ViewFactory* factory = ViewFactory::get();
  return factory ? factory->getSystemWindow() : nullptr;
}

// Stores the pointer only; set it anew before creating the views of another editor.
void ViewFactorySetEditor(QuorvinEditor* editor) {
  if (ViewFactory* factory = ViewFactory::get()) factory->setEditor(editor);
}

QuorvinEditor* ViewFactoryGetEditor() {
  ViewFactory* factory = ViewFactory::get();
  return factory ? factory->getEditor() : nullptr;
}

CView* ViewFactoryCreateView(const char* viewName) {
  ViewFactory* factory = ViewFactory::get();
  // Null can also mean that the name is not in the table.
  return factory ? factory->createView(viewName) : nullptr;
}

CBitmap* ViewFactoryGetBitmap(std::int32_t resourceId) {
  ViewFactory* factory = ViewFactory::get();
  return factory ? factory->getBitmap(resourceId) : nullptr;
}
