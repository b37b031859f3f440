#pragma once
// The numbers that tell this template copy's MIDI nodes apart ("Synth 1", "Synth 2"): the
// smallest positive number not in use, so numbers of removed instances come back. Main
// thread only.
#include <cstdint>

std::int32_t TakeMidiInstanceNumber();
void GiveBackMidiInstanceNumber(std::int32_t number);
