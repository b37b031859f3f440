#pragma once
// The layer's API: public headers open their namespaces as
// `namespace PELORIN_PLATFORM_API win { ... }`, and only what is declared there is
// exported from the shared library, which is otherwise compiled with hidden visibility.
// The standard attribute form, which both g++ and clang take in front of a namespace name.
#define PELORIN_PLATFORM_API [[gnu::visibility("default")]]
