/*
 * Records what two JACK ports receive while the transport rolls. Open must succeed before Connect
 * and Roll, which use the client without checking it. From activation on, JACK's own thread runs
 * Process, which fills vectors sized at construction and publishes progress through atomics, so
 * that a test can read while the capture runs.
 */
#include "JackOutputCapture.h"

namespace qtractortest {

bool JackOutputCapture::Open(const std::string& server, std::string* why) {
  jack_status_t status{};
  client_ = jack_client_open("pelorin-capture", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                             &status, server.c_str());
  if (!client_) {
    *why = "cannot open a client on the JACK server " + server + " (status " + std::to_string(status) + ")";
    return false;
  }
  left_ = jack_port_register(client_, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  right_ = jack_port_register(client_, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  // The callback is set before activation, and `client_` and both ports before that, since Process
  // uses them from its first cycle.
  if (!left_ || !right_ || jack_set_process_callback(client_, ProcessCallback, this) != 0 ||
      jack_activate(client_) != 0) {
    *why = "cannot register or activate the capture's ports";
    Close();
    return false;
  }
  return true;
}

void JackOutputCapture::Close() {
  if (!client_) return;
  jack_deactivate(client_);
  jack_client_close(client_);
  // The null client makes a second Close, such as the destructor's, return at once.
  client_ = nullptr;
}

bool JackOutputCapture::HasPort(const std::string& port) const {
  return client_ && jack_port_by_name(client_, port.c_str()) != nullptr;
}

bool JackOutputCapture::Connect(const std::string& left, const std::string& right) {
  // A connection already made counts: a call that made one of the two is asked again.
  const auto link = [this](const std::string& from, jack_port_t* to) {
    return jack_port_connected_to(to, from.c_str()) || jack_connect(client_, from.c_str(), jack_port_name(to)) == 0;
  };
  return link(left, left_) && link(right, right_);
}

void JackOutputCapture::Roll() {
  jack_transport_locate(client_, 0);
  jack_transport_start(client_);
}

void JackOutputCapture::Stop() {
  if (client_) jack_transport_stop(client_);
}

std::vector<JackOutputCapture::Sample> JackOutputCapture::Kept() const {
  // The acquire pairs with the release in Process: entries below this count are fully written and
  // no longer change, so they can be copied during capture.
  const std::size_t count = count_.load(std::memory_order_acquire);
  return {kept_.begin(), kept_.begin() + static_cast<long>(count)};
}

std::vector<long> JackOutputCapture::Cycles() const {
  const std::size_t count = cycleCount_.load(std::memory_order_acquire);
  return {cycles_.begin(), cycles_.begin() + static_cast<long>(count)};
}

int JackOutputCapture::ProcessCallback(jack_nframes_t frames, void* self) {
  static_cast<JackOutputCapture*>(self)->Process(frames);
  return 0;
}

void JackOutputCapture::Process(jack_nframes_t frames) {
  jack_position_t position{};
  if (jack_transport_query(client_, &position) != JackTransportRolling) return;
  const long at = position.frame;
  if (first_.load(std::memory_order_relaxed) < 0) first_.store(at, std::memory_order_release);
  const long expected = end_.load(std::memory_order_relaxed);
  // Cycles at 0 and 256 of 256 frames each follow on; one at 1024 after them, where 512 was due,
  // counts as a jump. A negative `end_` means no cycle came before.
  if (expected >= 0 && expected != at) jumps_.fetch_add(1, std::memory_order_relaxed);
  const std::size_t cycle = cycleCount_.load(std::memory_order_relaxed);
  if (cycle < cycles_.size()) {
    cycles_[cycle] = at;
    cycleCount_.store(cycle + 1, std::memory_order_release);
  }
  const auto* left = static_cast<const float*>(jack_port_get_buffer(left_, frames));
  const auto* right = static_cast<const float*>(jack_port_get_buffer(right_, frames));
  std::size_t count = count_.load(std::memory_order_relaxed);
  for (jack_nframes_t i = 0; i < frames; ++i) {
    // A frame is dropped only when both channels are zero, so a kept sample may have one silent
    // side.
    if (left[i] == 0.0f && right[i] == 0.0f) continue;
    // A full store counts the loss and goes on, as growing the vector would allocate memory in the
    // real-time callback.
    if (count == kept_.size()) {
      lost_.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    kept_[count++] = Sample{at + static_cast<long>(i), left[i], right[i]};
  }
  count_.store(count, std::memory_order_release);
  // Stored last, so a reader that sees this end through EndFrame also sees the samples kept up to
  // it.
  end_.store(at + static_cast<long>(frames), std::memory_order_release);
}

}  // namespace qtractortest
