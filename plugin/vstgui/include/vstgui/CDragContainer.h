#pragma once
// The items of one drag onto the editor: one text, or the names of the dropped files
// (shell shortcuts resolved to their targets).
#include <cstdint>

#include "vstgui/CReferenceCounter.h"
#include "win/dragdrop.h"

namespace VSTGUI {

enum CDragItemType : std::int32_t { kFile = 0, kText = 1, kUnknown = -1 };

class CDragContainer : public CReferenceCounter {
 public:
  // Asks for text first and, only when there is none, for a file list.
  explicit CDragContainer(win::IDataObject* platformDrag);
  ~CDragContainer() override;

  std::int32_t getType(std::int32_t index) const;
  std::int32_t getCount() const { return nbItems; }
  // The item stays valid until the next first, next or the container's end.
  void* first(std::int32_t& size, std::int32_t& type);
  void* next(std::int32_t& size, std::int32_t& type);

  win::IDataObject* getPlatformDrag() const { return platformDrag; }

 private:
  void freeLastItem();

  win::IDataObject* platformDrag;
  std::int32_t nbItems = 0;
  std::int32_t iterator = 0;
  char* lastItem = nullptr;
};

// The one drag of the process in progress, if any.
CDragContainer* currentDragContainer();
void setCurrentDragContainer(CDragContainer* container);

}  // namespace VSTGUI
