#pragma once
// The splash window shown while the configuration program starts: dialog 102, a centred
// pop-up without caption whose one control shows bitmap 120, sized to the bitmap.
#include "win/gdi.h"
#include "win/window.h"

class CZanSplash {
 public:
  static constexpr unsigned kDialogId = 102;
  static constexpr unsigned kBitmapId = 120;

  // Shows and paints the splash at once.
  explicit CZanSplash(win::HINSTANCE instance);
  // Destroys the window and the bitmap.
  ~CZanSplash();
  CZanSplash(const CZanSplash&) = delete;
  CZanSplash& operator=(const CZanSplash&) = delete;

  win::HWND GetWindow() const { return m_dialog; }

 private:
  win::HWND m_dialog = nullptr;
  win::HBITMAP m_bitmap = nullptr;
};
