#pragma once
// The probe's trace sink: the probe's revision of the host object writes its traces
// here; the probe program provides it.
void WrapperLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
