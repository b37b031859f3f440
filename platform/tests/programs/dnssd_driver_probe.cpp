// Reports through its exit code which DNS-SD driver the layer starts with: 0 Avahi, 1 scripted.
#include "win/testing/dnssd.h"

int main() { return win::dnssd::CurrentDriver() == win::dnssd::Driver::kAvahi ? 0 : 1; }
