#pragma once
// The engine stand-in's direct MIDI clients, kept apart from its other services. The
// engine entry points in dae_stand_in.cpp hand registrations and unregistrations here.
#include <cstdint>

#include "host_abi.h"

// Records one call in the stand-in's call log.
void StandInLog(const char* name, std::intptr_t a = 0, std::intptr_t b = 0, std::intptr_t c = 0, std::intptr_t d = 0);

// A new client of the accepted version for the library's client record.
SMidiEngineClient* MidiAcceptClient(std::int32_t version, std::intptr_t clientValue, void* clientRecord);
// 0 when the client existed and is gone, -1 otherwise.
std::intptr_t MidiReleaseClient(std::intptr_t client);
void MidiResetClients();
