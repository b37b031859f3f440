// Starts the streaming client in a fresh process, as the first plug-in instance of a
// host would, and answers the latency it read from the user's settings as the exit
// code.
#include "QuorvinClient.h"

int main() { return static_cast<int>(QuorvinClient::BufferLatency()); }
