/*
 * Shows its model, when that is an image, stretched to the size of the view. DrawContent fills the
 * background, draws the image and adds the border last so that it stays on top. Without a style it
 * uses opaque white and black; with one, flags switch each part on and colours 1 and 0 supply fill
 * and border.
 */
#include "CtrlImageView.h"

#include <new>

#include "IGraphicsContext.h"
#include "VColour.h"
#include "VImage.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_imageViewRecord{nullptr};

VObject* MakeImageView(VClass*) { return new (std::nothrow) CtrlImageView(); }

}  // namespace

CtrlImageView::CtrlImageView(CtrlStyle* style, VClass* record)
    : CtrlView(record ? record : CtrlImageView::StaticClass(), style) {}

CtrlImageView::~CtrlImageView() = default;

VClass* CtrlImageView::StaticClass() {
  return VClass::Obtain(g_imageViewRecord, {"CtrlImageView", &CtrlView::StaticClass, &MakeImageView, nullptr, nullptr,
                                            sizeof(CtrlImageView)});
}

void CtrlImageView::DrawContent(IGraphicsContext& context) {
  const SRect all{{0, 0}, m_size};
  if (!m_style) {
    context.FillRect(all, VColour(255, 255, 255, 255));
  } else if (m_style->HasFlag(kImageViewBackground)) {
    if (const VColour* background = m_style->GetColourAt(1)) context.FillRect(all, *background);
  }
  // A model that is null or no image fails the cast, and only background and border appear.
  if (auto* image = dynamic_cast<VImage*>(m_model))
    context.DrawImage(image, 0, 0, m_size.width, m_size.height, 0, 0, image->GetWidth(), image->GetHeight());
  if (!m_style) {
    context.FrameRect(all, VColour(0, 0, 0, 255));
  } else if (m_style->HasFlag(kImageViewBorder)) {
    if (const VColour* border = m_style->GetColourAt(0)) context.FrameRect(all, *border);
  }
}

}  // namespace VCtrl
