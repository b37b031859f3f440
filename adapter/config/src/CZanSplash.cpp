/*
 * Builds the splash entirely in the constructor: it creates the dialog, fits it to the bitmap and
 * paints it there, as UpdateWindow sends WM_PAINT directly and needs no message loop. The object
 * owns both handles until its destructor; without a dialog nothing is shown.
 */
#include "CZanSplash.h"

#include "win/dialog.h"
#include "win/resource.h"
#include "win/show_command.h"

namespace {

win::INT_PTR SplashProcedure(win::HWND, win::UINT message, win::WPARAM, win::LPARAM) {
  return message == win::WM_INITDIALOG ? win::TRUE : win::FALSE;
}

}  // namespace

CZanSplash::CZanSplash(win::HINSTANCE instance)
    : m_dialog(win::CreateDialog(instance, win::MAKEINTRESOURCE(kDialogId), win::GetDesktopWindow(), &SplashProcedure)),
      m_bitmap(win::LoadBitmap(instance, win::MAKEINTRESOURCE(kBitmapId))) {
  if (!m_dialog) return;
  win::BITMAP size{};
  if (m_bitmap && win::GetObject(m_bitmap, sizeof size, &size))
    win::SetWindowPos(m_dialog, nullptr, 0, 0, size.bmWidth, size.bmHeight, win::SWP_NOMOVE | win::SWP_NOZORDER);
  win::ShowWindow(m_dialog, win::SW_SHOW);
  win::UpdateWindow(m_dialog);
  // UpdateWindow on the dialog does not paint its child windows.
  for (win::HWND child = win::GetWindow(m_dialog, win::GW_CHILD); child;
       child = win::GetWindow(child, win::GW_HWNDNEXT))
    win::UpdateWindow(child);
}

CZanSplash::~CZanSplash() {
  if (m_dialog) win::DestroyWindow(m_dialog);
  if (m_bitmap) win::DeleteObject(m_bitmap);
}
