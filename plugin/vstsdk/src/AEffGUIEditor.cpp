#include "vst/AEffGUIEditor.h"

#include "vst/AudioEffectX.h"
#include "win/clock.h"
#include "win/message.h"
#include "win/ole.h"

VstInt32 AEffGUIEditor::knobMode = 0;

namespace {

// Idle work runs at most every 100 ms; an early call still runs when it is within 50 ms.
constexpr std::uint64_t kIdlePeriodMs = 100;
constexpr std::uint64_t kIdleSlackMs = 50;
constexpr std::uint32_t kEarlyWaitMs = 4;
// What one idle may spend on the queue in a host that never pumps it.
constexpr win::DWORD kOutsideHostPumpMs = 100;

}  // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect), nextIdleTime(getTicks()) {
  if (effect) effect->setEditor(this);
  win::OleInitialize(nullptr);
}

AEffGUIEditor::~AEffGUIEditor() { win::OleUninitialize(); }

bool AEffGUIEditor::getRect(ERect** out) {
  if (!out) return false;
  *out = &rect;
  return true;
}

void AEffGUIEditor::idle() {
  // The host may call back into the editor while doIdleStuff waits for audioMasterIdle.
  if (inIdleStuff) return;
  AEffEditor::idle();
  if (frame) pumpForOutsideHost();
  if (frame) frameIdle();
}

void AEffGUIEditor::pumpForOutsideHost() {
  if (queuePumpBlocked || !frameInForeignWindow()) return;
  queuePumpBlocked = true;
  // All that waits, not one message an idle: a host that keeps invalidating our
  // top-level would otherwise starve the frame's own first paint. The bound keeps a
  // stream of messages from holding the host's thread.
  win::PumpUntilIdle(kOutsideHostPumpMs);
  queuePumpBlocked = false;
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return frame && frameKeyDown(keyCode); }
bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return frame && frameKeyUp(keyCode); }
bool AEffGUIEditor::onWheel(float distance) { return frame && frameWheel(distance); }

bool AEffGUIEditor::setKnobMode(VstInt32 mode) {
  knobMode = mode;
  return true;
}

// Controls bracket their changes with their tags, which are not always parameters;
// the host hears only about real parameters.
void AEffGUIEditor::beginEdit(VstInt32 index) {
  auto* x = dynamic_cast<AudioEffectX*>(effect);
  if (x && index >= 0 && index < x->getAeffect()->numParams) x->beginEdit(index);
}

void AEffGUIEditor::endEdit(VstInt32 index) {
  auto* x = dynamic_cast<AudioEffectX*>(effect);
  if (x && index >= 0 && index < x->getAeffect()->numParams) x->endEdit(index);
}

void AEffGUIEditor::doIdleStuff() {
  std::uint64_t now = getTicks();
  if (now < nextIdleTime) {
    wait(kEarlyWaitMs);
    now += kEarlyWaitMs;
    if (now < nextIdleTime && nextIdleTime - now > kIdleSlackMs) return;
  }

  const bool wasBlocked = queuePumpBlocked;
  queuePumpBlocked = true;
  idle();
  queuePumpBlocked = wasBlocked;
  win::MSG message;
  if (win::PeekMessage(&message, nullptr, win::WM_PAINT, win::WM_PAINT, win::PM_REMOVE)) win::DispatchMessage(&message);

  nextIdleTime = now + kIdlePeriodMs;

  inIdleStuff = true;
  if (effect) effect->masterIdle();
  inIdleStuff = false;
}

std::uint64_t AEffGUIEditor::getTicks() { return win::GetTickCount64(); }

void AEffGUIEditor::wait(std::uint32_t ms) { win::Sleep(ms); }
