#pragma once
// The layer's API: public headers open their namespaces as
// `namespace PELORIN_PLATFORM_API win { ... }`, and only what is declared there is
// exported from the shared library, which is otherwise compiled with hidden visibility.
#define PELORIN_PLATFORM_API __attribute__((visibility("default")))
