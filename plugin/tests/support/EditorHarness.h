#pragma once
// A plug-in with its editor open in a host window on the headless driver, for tests that
// look at the editor's pictures and drive it with scripted mouse and keys.
#include <memory>
#include <string>

#include "Quorvin.h"
#include "QuorvinEditor.h"
#include "ViewPictures.h"
#include "vstgui/CPoint.h"
#include "win/window.h"

namespace VSTGUI {
class COffscreenContext;
}

namespace quorvintest {

// The w x h block of an offscreen context at `at`, to compare with a picture.
Pixels ContextBlock(VSTGUI::COffscreenContext* context, VSTGUI::CPoint at, int w, int h);

class EditorHarness {
 public:
  // A fresh headless screen and a host window; the plug-in is made but its editor not opened.
  EditorHarness();
  ~EditorHarness();
  EditorHarness(const EditorHarness&) = delete;
  EditorHarness& operator=(const EditorHarness&) = delete;

  bool Open();
  void Close();
  // The host's idle call while the editor is open.
  void Idle();
  // A manual unit at `dotted`, selected: the plug-in is ready.
  void SelectManualUnit(const std::string& dotted);

  // The sub-image a picture map shows, -1 for a view that is absent or no picture map.
  int Image(QuorvinEditor::ViewId id) const;
  bool InFrame(QuorvinEditor::ViewId id) const;
  bool Mouse(QuorvinEditor::ViewId id) const;
  // Draws what is dirty and tells which sub-image of its picture the view shows on screen,
  // by comparing the screen with each image of the picture file; -1 when it shows none.
  int DrawnImage(QuorvinEditor::ViewId id);
  // The view's centre in the frame's coordinates, plus `offset`.
  VSTGUI::CPoint Centre(QuorvinEditor::ViewId id, VSTGUI::CPoint offset = VSTGUI::CPoint(0, 0)) const;
  // Press and release at a point of the frame, then run until nothing is left to do.
  bool Click(VSTGUI::CPoint where);
  bool Click(QuorvinEditor::ViewId id) { return Click(Centre(id)); }
  // Draws what is dirty and saves a picture of the host window beside the test programs.
  bool Snapshot(const std::string& fileName);

  QuorvinEditor& editor() const { return *editor_; }
  Quorvin& plugin() const { return *plugin_; }
  win::HWND host() const { return host_; }

 private:
  win::HWND host_ = nullptr;
  std::unique_ptr<Quorvin> plugin_;
  QuorvinEditor* editor_ = nullptr;
};

}  // namespace quorvintest
