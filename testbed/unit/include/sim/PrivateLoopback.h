#pragma once
// A network of the calling process's own: a fresh network namespace with only
// loopback, up, with an Ethernet's MTU (1500 bytes), whose link can be slowed down
// with the system's traffic control program (tc, iproute2), as a network slower than
// the stream is. Everything started on the calling thread afterwards (threads,
// sockets, child processes) lives in it; nothing outside sees it, and it goes with
// the process.
#include <cstddef>
#include <cstdint>
#include <string>

namespace simunit {

// Enters the namespace: as root a network namespace alone, otherwise inside a user
// namespace of its own, which needs a process that runs no other thread yet. False,
// with the reason, where none can be made.
bool EnterPrivateLoopback(std::string* why);

// Replaces loopback's root queueing discipline with `qdisc`, in tc's words (for
// example "tbf rate 2mbit burst 4kb limit 4mb"). False, with the reason, when tc
// does not take it.
bool ShapeLoopback(const std::string& qdisc, std::string* why);

// Slows down only what goes to `address` (host byte order) to `rate` (in tc's words,
// for example "13mbit"), as a unit's slower link does, and leaves the way back as
// fast as loopback. Matched by the address, which every fragment of a large datagram
// carries, not by the port, which only the first does. False, with the reason, when
// tc does not take it.
bool ShapeLoopbackTo(std::uint32_t address, const std::string& rate, std::string* why);

// Slows down only what comes from `address` to `rate`, as a unit's slower way back
// (a Wi-Fi hop, its own uplink) does, and leaves the way to it as fast as loopback.
// Matched as ShapeLoopbackTo matches.
bool ShapeLoopbackFrom(std::uint32_t address, const std::string& rate, std::string* why);

// What a UDP datagram of `payload` bytes takes of a shaped link's rate: its fragments
// at the MTU of 1500 bytes, each with its IP header and the Ethernet header loopback
// carries, as tc's class statistics count them (2240 bytes for a reply of 256 frames).
std::uint64_t ShapedBytesOf(std::size_t payload);

// Takes the shaping away again; what its queue still held is dropped.
bool UnshapeLoopback(std::string* why);

}  // namespace simunit
