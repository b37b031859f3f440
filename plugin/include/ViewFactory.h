#pragma once
// Builds the editor's views by view name from the view table, bound to the editor that
// is being opened, and keeps every bitmap it loads for the life of the module: one per
// resource id, shared by all views and all instances of the module.
// GUI thread only; no lock.
#include <cstdint>
#include <map>

class QuorvinEditor;

namespace VSTGUI {
class CBitmap;
class CControlListener;
class CView;
}  // namespace VSTGUI

struct ViewDescription;

class ViewFactory {
 public:
  // The module's factory, made on first use and kept until the module is unloaded; null
  // when it cannot be made.
  static ViewFactory* get();
  // The factory when one was made, without making it.
  static ViewFactory* find();
  ~ViewFactory();
  ViewFactory(const ViewFactory&) = delete;
  ViewFactory& operator=(const ViewFactory&) = delete;

  // A new view with one reference the caller owns, or null for a name no row carries, a
  // class the factory does not make, or no memory.
  VSTGUI::CView* createView(const char* viewName);
  // The same for one row, whatever table it comes from.
  VSTGUI::CView* createFromRow(const ViewDescription& row);
  // The cached bitmap of `resourceId`, loaded on first request and cached even when its
  // resource is missing (it then draws nothing); null for id 0.
  VSTGUI::CBitmap* getBitmap(std::int32_t resourceId);
  // Resource ids asked for that the module does not carry.
  int missingBitmaps() const { return missing; }

  void setSystemWindow(void* window) { systemWindow = window; }
  void* getSystemWindow() const { return systemWindow; }
  // The editor of the most recent opening; its controls report to it.
  void setEditor(QuorvinEditor* newEditor) { editor = newEditor; }
  QuorvinEditor* getEditor() const { return editor; }

 private:
  ViewFactory() = default;
  VSTGUI::CControlListener* listener() const;

  std::map<std::int32_t, VSTGUI::CBitmap*> bitmaps;
  void* systemWindow = nullptr;
  QuorvinEditor* editor = nullptr;
  int missing = 0;
};

void ViewFactorySetSystemWindow(void* window);
void* ViewFactoryGetSystemWindow();
void ViewFactorySetEditor(QuorvinEditor* editor);
QuorvinEditor* ViewFactoryGetEditor();
VSTGUI::CView* ViewFactoryCreateView(const char* viewName);
VSTGUI::CBitmap* ViewFactoryGetBitmap(std::int32_t resourceId);
