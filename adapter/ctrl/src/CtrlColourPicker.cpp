/*
 * Lets the user mix a colour with three sliders or three number fields, and shows it in a swatch,
 * as HLS values and as hexadecimal. The picker listens to its own children: an event from a slider
 * or an RGB field updates m_colour, and the other fields are then refilled from it. The HLS and
 * hexadecimal fields are output only. OK passes an activation to the picker's listener, which can
 * fetch the colour. The children are made at the first successful Create, so a colour set earlier
 * waits in m_colour.
 */
#include "CtrlColourPicker.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlSlider.h"
#include "CtrlSliderStyle.h"
#include "CtrlTextBox.h"
#include "CtrlTextBoxStyle.h"
#include "IGraphicsContext.h"
#include "PlainColours.h"

namespace VCtrl {

namespace {

VFoundation::VClassSlot g_colourPickerRecord{nullptr};

VObject* MakePicker(VClass*) { return new (std::nothrow) CtrlColourPicker(); }

// Must enclose the fixed layout in BuildChildren, whose children reach x = 168 (133 + 35) and y =
// 177 (163 + 14).
constexpr SSize kPickerSize{170, 180};

// Shared by the three sliders of every picker: black, flipped (1 at the top), shift-fine.
CtrlSliderStyle* SharedSliderStyle() {
  // Made at first use and not released here, so later pickers can go on using it. A change to it
  // shows in all sliders that share it.
  static CtrlSliderStyle* shared = new CtrlSliderStyle(kBlack, kBlack, kSliderShiftFine | kSliderFlipDirection);
  return shared;
}

// Shared by the three number fields: editable, black on white, no hover events.
CtrlTextBoxStyle* SharedNumberStyle() {
  static CtrlTextBoxStyle* shared =
      new CtrlTextBoxStyle(kBlack, kBlack, kWhite, kBlack, nullptr, nullptr, nullptr, 0,
                           static_cast<std::uint32_t>(kTextBoxEditable) | kStyleNoMouseOverEvent);
  return shared;
}

// Text that is no number gives 0, "300" gives 255 and "-5" gives 0. The clamp works on the long
// value, before the narrowing cast.
std::int32_t ComponentOf(const char* text) {
  return static_cast<std::int32_t>(std::clamp(std::atol(text ? text : "0"), 0L, 255L));
}

}  // namespace

CtrlColourPicker::CtrlColourLabel::CtrlColourLabel() : Ctrl(Ctrl::StaticClass(), nullptr) {}

void CtrlColourPicker::CtrlColourLabel::SetColour(const VColour& colour) {
  m_colour = colour;
  Invalidate();
}

void CtrlColourPicker::CtrlColourLabel::DrawContent(IGraphicsContext& context) {
  context.FillRect(0, 0, m_size.width, m_size.height, m_colour);
  context.FrameRect(0, 0, m_size.width, m_size.height, kBlack);
}

CtrlColourPicker::CtrlColourPicker(CtrlStyle* style, VClass* record)
    : Ctrl(record ? record : CtrlColourPicker::StaticClass(), style) {}

CtrlColourPicker::~CtrlColourPicker() {
  // Gives up the picker's own references from BuildChildren; the pointers are null if that never
  // ran.
  for (Ctrl* child : m_sliders)
    if (child) child->Release();
  for (Ctrl* child : m_boxes)
    if (child) child->Release();
  for (Ctrl* child : m_labels)
    if (child) child->Release();
  if (m_ok) m_ok->Release();
  if (m_swatch) m_swatch->Release();
}

VClass* CtrlColourPicker::StaticClass() {
  return VClass::Obtain(g_colourPickerRecord, {"CtrlColourPicker", &Ctrl::StaticClass, &MakePicker, nullptr, nullptr,
                                               sizeof(CtrlColourPicker)});
}

void CtrlColourPicker::DrawContent(IGraphicsContext& context) {
  Draw(context, 0, kDepthHighest);
  context.FrameRect(0, 0, m_size.width, m_size.height, kBlack);
}

bool CtrlColourPicker::Create(std::int32_t id, const SRect& rect, Ctrl* parent, ICtrlListener* listener) {
  // Only the origin of the rectangle counts; the caller's size is ignored.
  const bool created = Ctrl::Create(id, {rect.origin, kPickerSize}, parent, listener);
  if (created) BuildChildren();
  return created;
}

void CtrlColourPicker::BuildChildren() {
  // The swatch marks whether the children exist. A later Create places the same controls again and
  // leaves their texts and values alone.
  const bool first = m_swatch == nullptr;
  if (first) {
    m_swatch = new CtrlColourLabel();
    for (CtrlSlider*& slider : m_sliders) slider = new CtrlSlider(SharedSliderStyle());
    for (std::int32_t i = 0; i < 3; ++i) m_boxes[i] = new CtrlTextBox(SharedNumberStyle());
    for (std::int32_t i = 3; i < 7; ++i) m_boxes[i] = new CtrlTextBox();
    for (CtrlLabel*& label : m_labels) label = new CtrlLabel();
    m_ok = new CtrlButton();
  }
  m_swatch->Create(-1, {{3, 3}, {128, 128}}, this, this);
  const char* rgb[3] = {"R", "G", "B"};
  const char* hls[3] = {"H", "L", "S"};
  // Ids run on from kRedSlider and kRedBox in the order red, green, blue, and OnEvent relies on
  // these ranges. Labels 0 to 2 stand under the sliders, 3 to 5 beside the RGB fields and 6 to 8
  // beside the HLS fields. The third slider, for example, sits at x = 133 + 24 = 157.
  for (std::int32_t i = 0; i < 3; ++i) {
    m_sliders[i]->Create(kRedSlider + i, {{133 + 12 * i, 3}, {10, 128}}, this, this);
    m_labels[i]->Create(-1, {{133 + 12 * i, 133}, {10, 15}}, this, this);
    m_boxes[i]->Create(kRedBox + i, {{18, 133 + 15 * i}, {35, 14}}, this, this);
    m_labels[3 + i]->Create(-1, {{3, 133 + 15 * i}, {10, 14}}, this, this);
    m_boxes[3 + i]->Create(kHueBox + i, {{73, 133 + 15 * i}, {35, 14}}, this, this);
    m_labels[6 + i]->Create(-1, {{58, 133 + 15 * i}, {10, 14}}, this, this);
  }
  m_labels[9]->Create(-1, {{113, 148}, {35, 14}}, this, this);
  m_boxes[6]->Create(-1, {{133, 148}, {35, 14}}, this, this);
  m_ok->Create(kOkButton, {{133, 163}, {35, 14}}, this, this);
  if (!first) return;
  // The starting values all describe white.
  for (std::int32_t i = 0; i < 3; ++i) {
    m_labels[i]->SetText(rgb[i]);
    m_labels[3 + i]->SetText(rgb[i]);
    m_labels[6 + i]->SetText(hls[i]);
    m_boxes[i]->SetText("255");
    m_sliders[i]->SetThumbProportion(0.05f);
    m_sliders[i]->SetFloatValue(1.0f);
  }
  m_labels[9]->SetText("Hex/Web");
  m_boxes[3]->SetText("0.000000");
  m_boxes[4]->SetText("1.000000");
  m_boxes[5]->SetText("0.000000");
  // The first hexadecimal text pads nothing (255 has two digits anyway).
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x%x%x", 255, 255, 255);
  m_boxes[6]->SetText(hex);
  m_ok->SetText("OK");
  // A colour given before the first placing shows in the new fields.
  if (m_colour.ToCOLORREF() != kWhite.ToCOLORREF()) SetColour(VColour(m_colour));
}

void CtrlColourPicker::UpdateHex() {
  // The colour may be set before the fields exist; the other two update methods check for the same
  // reason.
  if (!m_boxes[6]) return;
  char hex[16];
  // Two digits for each component keep the text six long: 255, 0, 10 gives "ff000a", where plain
  // %x would give "ff0a".
  std::snprintf(hex, sizeof hex, "%.2x%.2x%.2x", static_cast<unsigned>(m_colour.GetRed()),
                static_cast<unsigned>(m_colour.GetGreen()), static_cast<unsigned>(m_colour.GetBlue()));
  m_boxes[6]->SetText(hex);
}

void CtrlColourPicker::UpdateHls() {
  if (!m_boxes[3]) return;
  float hls[3] = {0.0f, 0.0f, 0.0f};
  m_colour.GetHSL(hls[0], hls[1], hls[2]);
  for (std::int32_t i = 0; i < 3; ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(hls[i]));
    m_boxes[3 + i]->SetText(text);
  }
}

void CtrlColourPicker::UpdateRgbBoxes() {
  if (!m_boxes[0]) return;
  const std::int32_t components[3] = {m_colour.GetRed(), m_colour.GetGreen(), m_colour.GetBlue()};
  for (std::int32_t i = 0; i < 3; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", components[i]);
    m_boxes[i]->SetText(text);
  }
}

void CtrlColourPicker::ShowColour() {
  if (m_swatch) m_swatch->SetColour(m_colour);
  Invalidate();
}

std::int32_t CtrlColourPicker::OnEvent(CtrlEvent* event) {
  if (!event || event->type != kEventActivated || !event->source) return 0;
  const std::int32_t id = event->source->GetId();
  // Whichever slider moved, all three are read, so the colour always matches the whole set.
  if (id >= kRedSlider && id < kRedSlider + 3) {
    m_colour.SetRedFloat(m_sliders[0]->GetFloatValue());
    m_colour.SetGreenFloat(m_sliders[1]->GetFloatValue());
    m_colour.SetBlueFloat(m_sliders[2]->GetFloatValue());
    UpdateRgbBoxes();
    UpdateHls();
    UpdateHex();
  } else if (id >= kRedBox && id < kRedBox + 3) {
    m_colour.SetRed(ComponentOf(m_boxes[0]->GetStringValue()));
    m_colour.SetGreen(ComponentOf(m_boxes[1]->GetStringValue()));
    m_colour.SetBlue(ComponentOf(m_boxes[2]->GetStringValue()));
    const std::int32_t components[3] = {m_colour.GetRed(), m_colour.GetGreen(), m_colour.GetBlue()};
    // The sliders run from 0 to 1, so 128 becomes about 0.502. The RGB fields are not rewritten
    // here: a typed 300 stays visible while the colour takes 255.
    for (std::int32_t i = 0; i < 3; ++i) m_sliders[i]->SetDoubleValue(components[i] / 255.0);
    UpdateHls();
    UpdateHex();
  } else if (id == kOkButton) {
    if (m_listener) {
      // The incoming event may be the shared one that GetSharedEvent fills anew, so the position
      // is saved first.
      const std::int32_t x = event->x;
      const std::int32_t y = event->y;
      CtrlEvent* ok = GetSharedEvent(this, kEventActivated, 0);
      ok->x = x;
      ok->y = y;
      m_listener->OnEvent(ok);
    }
    // Leaves at once, so the picker's members are not touched after the listener has run.
    return 0;
  }
  ShowColour();
  return 0;
}

// Points at the live colour: a change made through it does not refresh the fields, as SetColour
// does.
VColour* CtrlColourPicker::GetColour() { return &m_colour; }

void CtrlColourPicker::SetColour(const VColour& colour) {
  m_colour = colour;
  UpdateHex();
  UpdateHls();
  // The three sliders are made together, so the first one answers for all.
  if (m_sliders[0]) {
    m_sliders[0]->SetDoubleValue(m_colour.GetRedFloat());
    m_sliders[1]->SetDoubleValue(m_colour.GetGreenFloat());
    m_sliders[2]->SetDoubleValue(m_colour.GetBlueFloat());
  }
  UpdateRgbBoxes();
  ShowColour();
}

}  // namespace VCtrl
