#pragma once
// Small routines the adapter's optional editor and preset code share: a library with an
// entry point, waiting, making a folder, clamping, and splitting a packed point.
#include "win/types.h"

// Holds a loaded library for as long as its entry point is used.
struct LibraryHolder {
  win::HMODULE module;
};

// Loads `path` and finds `entryName` in it; null (with nothing held) when either fails.
void* LoadLibraryEntry(const char* path, const char* entryName, LibraryHolder* holder);
void FreeLibraryHolder(LibraryHolder* holder);

void SleepMilliseconds(unsigned milliseconds);
// True when the folder exists afterwards.
bool CreateFolder(const char* path);

// The minimum applies first, then the maximum.
float ClampValue(float value, float minimum, float maximum);
int ClampValue(int value, int minimum, int maximum);

// x in the low 16 bits, y in the high 16 bits; a half of 13001 or more counts as
// negative (it wrapped below zero).
void SplitPackedPoint(win::DWORD packed, int* x, int* y);

// Two entries builds that offer more may fill in; here they do nothing and answer 0.
int ReservedSupportRoutineOne();
int ReservedSupportRoutineTwo();
