/*
 * Forwards what the host object reports to the effect process by two routes. Calls qualified with
 * the class name skip virtual dispatch, so they reach the same code at any stage of construction;
 * the unqualified ones follow the process's overrides.
 */
#include "ProcessListener.h"

#include "CTemplateNoUIProcess.h"

void ProcessListener::Idle() { process_.CTemplateNoUIProcess::Idle(); }

void ProcessListener::Automate(int index, float value) { process_.CTemplateNoUIProcess::Automate(index, value); }

void ProcessListener::EditGesture(int index, int begin) { process_.CTemplateNoUIProcess::EditGesture(index, begin); }

void ProcessListener::SendMidiEvents(VstEvents* events) { process_.CTemplateNoUIProcess::SendMidiEvents(events); }

bool ProcessListener::IsPinConnected(bool isOutput, int pin) {
  // Acquire pairs with the release store in ProcessComplete: a thread that reads true also sees
  // the finished process.
  if (complete_.load(std::memory_order_acquire)) return process_.IsPinConnected(isOutput, pin);
  return process_.CTemplateNoUIProcess::IsPinConnected(isOutput, pin);
}

void ProcessListener::ToggleBypass(int ignored) { process_.ToggleBypass(ignored); }

void ProcessListener::ResizeEditor(int width, int height) { process_.ResizeEditor(width, height); }

void ProcessListener::ApplyBlockSize() { process_.ApplyBlockSize(); }

void ProcessListener::DeliverPendingReports() { process_.DeliverPendingReports(); }

void ProcessListener::StateLoaded() { process_.StateLoaded(); }
