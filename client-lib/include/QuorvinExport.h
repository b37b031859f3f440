#pragma once
// Marks the client library's entry points; everything else stays hidden.
#define QUORVIN_EXPORT __attribute__((visibility("default")))
