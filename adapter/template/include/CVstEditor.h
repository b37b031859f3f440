#pragma once
// A ready-made editor for hosted plug-ins without one of their own: a row per parameter
// with a background strip, the parameter's name, display text and label, and a slider the
// user drags with the mouse (400 pixels cover a parameter's range). The images
// "panel1.tga" and "knobsil24.tga" are found beside the program or in the image folder;
// without them the rows are drawn without strip and slider. Main thread only.
#include "win/window.h"

class CPluginWrapper;
struct DrawingFont;
struct DrawingImage;
struct DrawingSurface;

class CVstEditor {
 public:
  static constexpr int kRowWidth = 425;
  static constexpr int kRowHeight = 23;

  // The wrapper is not owned; the window is the editor's surface.
  CVstEditor(CPluginWrapper* wrapper, win::HWND window);
  virtual ~CVstEditor();
  CVstEditor(const CVstEditor&) = delete;
  CVstEditor& operator=(const CVstEditor&) = delete;

  // Drags the slider of the row at y while the left button is down.
  virtual void MouseDown(int ignored, int y);
  // Paints every row and copies the picture to the window.
  virtual void Draw();

 private:
  CPluginWrapper* wrapper_;
  win::HWND window_;
  DrawingSurface* surface_;
  int numParams_;
  DrawingImage* strip_;
  DrawingImage* slider_;
  DrawingFont* font_;
};
