/*
 * Test doubles that turn calls reaching a control or a listener into plain values, kept in vectors
 * for a test to read back. Pointer and key handlers of the probe go through one private method
 * that stores the modifiers, appends a line of text and gives the preset answer. Moves, drawing
 * and invalidation also go on to the base control, while the other handlers end in the probe. The
 * public switches are read during each call, so a test sets them before the call they should
 * affect.
 */
#pragma once
// Controls and listeners that record what reaches them, for the toolkit's tests.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Ctrl.h"
#include "CtrlEvent.h"
#include "IGraphicsContext.h"
#include "ICtrlListener.h"
#include "VColour.h"
#include "VString.h"
#include "win/clock.h"

namespace ctrltest {

// One event copied field by field, so later changes to the event object don't alter the record.
// `source` is a bare pointer that keeps nothing alive.
struct Seen {
  std::int32_t type;
  VCtrl::Ctrl* source;
  std::int32_t value;
  std::int32_t x, y;
};

class Listener : public VCtrl::ICtrlListener {
 public:
  std::int32_t OnEvent(VCtrl::CtrlEvent* event) override {
    events.push_back({event->type, event->source, event->value, event->x, event->y});
    return 0;
  }
  std::vector<Seen> events;
};

// A control whose handlers answer `takes`, logging "<what> x,y" for each call; it can be
// told to throw from its drawing or its press handler.
class Probe : public VCtrl::Ctrl {
 public:
  explicit Probe(const char* name = "probe", VCtrl::CtrlStyle* style = nullptr) : Ctrl(nullptr, style) {
    SetName(name);
  }

  // The throw comes before the logging, so a throwing press leaves no entry in `calls` and doesn't
  // touch `lastModifiers`.
  bool OnLeftButtonDown(const VCtrl::SPoint& p, std::uint32_t m) override {
    if (throwOnPress) throw std::runtime_error("press");
    return Log("down", p, m);
  }
  bool OnLeftButtonUp(const VCtrl::SPoint& p, std::uint32_t m) override { return Log("up", p, m); }
  bool OnRightButtonDown(const VCtrl::SPoint& p, std::uint32_t m) override { return Log("rdown", p, m); }
  bool OnRightButtonUp(const VCtrl::SPoint& p, std::uint32_t m) override { return Log("rup", p, m); }
  bool OnDoubleClick(const VCtrl::SPoint& p, std::uint32_t m) override { return Log("dbl", p, m); }
  // The base control decides the result here, so `takes` has no effect on moves. The modifiers are
  // recorded even while `logMoves` is off.
  bool OnMouseMove(const VCtrl::SPoint& p, std::uint32_t m) override {
    lastModifiers = m;
    if (!logMoves) return Ctrl::OnMouseMove(p, m);
    Log("move", p, m);
    return Ctrl::OnMouseMove(p, m);
  }
  bool OnMouseWheel(const VCtrl::SPoint& p, float delta, std::uint32_t m) override {
    lastDelta = delta;
    return Log("wheel", p, m);
  }
  // The cast gives null for a null object or one that isn't a string; then only the "drop" entry
  // is added and `dropped` stays as it was.
  bool OnDropFiles(const VCtrl::SPoint& p, std::uint32_t m, VFoundation::VObject* object) override {
    if (auto* path = dynamic_cast<VFoundation::VString*>(object)) dropped.push_back(path->CString());
    return Log("drop", p, m);
  }
  bool AcceptsDrop(VFoundation::VObject*, VFoundation::VObject*) override { return acceptsDrop; }
  // The key code travels in the x place, so key 13 is logged as "key 13,0".
  bool OnKeyDown(std::int32_t key, std::uint32_t m) override { return Log("key", {key, 0}, m); }
  bool OnKeyUp(std::int32_t key, std::uint32_t m) override { return Log("keyup", {key, 0}, m); }
  // Both vectors grow together, so one index gives the id and the tick count of the same call.
  bool OnTimer(std::int32_t id) override {
    timerFires.push_back(id);
    timerTimes.push_back(win::GetTickCount());
    return keepTimer;
  }
  // The name is logged before the throw, so a failing draw is still listed. The fill comes before
  // the base drawing, which would otherwise be painted over.
  void DrawContent(VCtrl::IGraphicsContext& context) override {
    if (drawLog) drawLog->push_back(GetName()->CString());
    if (throwOnDraw) throw std::runtime_error("draw");
    if (fill) context.FillRect(0, 0, m_size.width, m_size.height, *fill);
    Ctrl::DrawContent(context);
  }
  void InvalidateRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, VCtrl::Ctrl* source) override {
    invalidations.push_back({{x, y}, {w, h}});
    Ctrl::InvalidateRect(x, y, w, h, source);
  }
  // The value setters don't call the base. Floats are written with six decimals, so 0.5 becomes
  // "float 0.500000".
  void SetIntValue(std::int32_t v) override { values.push_back("int " + std::to_string(v)); }
  void SetBoolValue(bool v) override { values.push_back(v ? "bool 1" : "bool 0"); }
  void SetFloatValue(float v) override { values.push_back("float " + std::to_string(v)); }

  bool takes = true;
  bool acceptsDrop = false;
  bool logMoves = false;
  bool throwOnPress = false;
  bool throwOnDraw = false;
  bool keepTimer = true;
  // Borrowed, as is `drawLog`: both must outlive the drawing that uses them, and null turns each
  // off. Probes given the same log show the order in which they were drawn.
  const VFoundation::VColour* fill = nullptr;
  std::vector<std::string>* drawLog = nullptr;
  std::vector<std::string> calls;
  std::vector<std::string> values;
  std::vector<std::string> dropped;
  std::vector<std::int32_t> timerFires;
  std::vector<win::DWORD> timerTimes;
  std::vector<VCtrl::SRect> invalidations;
  std::uint32_t lastModifiers = 0;
  float lastDelta = 0.0f;

 private:
  bool Log(const char* what, const VCtrl::SPoint& p, std::uint32_t m) {
    lastModifiers = m;
    calls.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
    return takes;
  }
};

}  // namespace ctrltest
