// Editor size and the editor's life as far as it needs no window of ours.
#include <algorithm>

#include "CPluginWrapper.h"

namespace {
constexpr int kEmptyPanelWidth = 425;
constexpr int kRowHeight = 23;
constexpr int kMaxHeight = 32767;
}  // namespace

bool CPluginWrapper::GetEditorSize(int* width, int* height) {
  if (!width || !height) return false;
  if (!effect_) {
    *width = 0;
    *height = 0;
    return false;
  }
  if (!(effect_->flags & effFlagsHasEditor)) {
    *width = kEmptyPanelWidth;
    *height =
        static_cast<int>(std::min<long long>(static_cast<long long>(kRowHeight) * effect_->numParams, kMaxHeight));
    return true;
  }
  ERect* rect = nullptr;
  Dispatcher(effEditGetRect, 0, 0, &rect, 0.0f);
  *width = rect ? rect->right : 0;
  *height = rect ? rect->bottom : 0;
  return true;
}

bool CPluginWrapper::OpenEditor(win::HWND, int, int) {
  // The plug-in window needs the layer's window classes, which the host object does not use yet.
  return false;
}

bool CPluginWrapper::CloseEditor() {
  if (!editorOpen_) return false;
  editorOpen_ = false;
  Dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
  editorWindow_ = nullptr;
  return true;
}

void CPluginWrapper::RedrawEditor() {}
