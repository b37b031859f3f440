// An ALSA sequencer with no other client, preloaded into Qtractor where the kernel has no
// ALSA (no /dev/snd): its session starts only when its MIDI engine opens a sequencer, while
// everything the tests judge runs in its JACK audio engine. The engine's client, ports and
// queue exist here in name only; nothing is ever received, and whatever it sends is
// dropped. The info records (the *_sizeof, *_get and *_set helpers) stay ALSA's own.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <new>

namespace {

struct EmptySequencer {
  // A pipe never written: a descriptor to poll that never wakes.
  int idle[2] = {-1, -1};
  int nextPort = 0;
};

EmptySequencer* SequencerOf(snd_seq_t* handle) { return reinterpret_cast<EmptySequencer*>(handle); }

// The first client number a kernel gives to programs.
constexpr int kOwnClient = 128;

}  // namespace

extern "C" {

int snd_seq_open(snd_seq_t** handle, const char*, int, int) {
  auto* sequencer = new (std::nothrow) EmptySequencer;
  if (!sequencer) return -ENOMEM;
  if (pipe2(sequencer->idle, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    delete sequencer;
    return -error;
  }
  *handle = reinterpret_cast<snd_seq_t*>(sequencer);
  return 0;
}

int snd_seq_close(snd_seq_t* handle) {
  EmptySequencer* sequencer = SequencerOf(handle);
  close(sequencer->idle[0]);
  close(sequencer->idle[1]);
  delete sequencer;
  return 0;
}

int snd_seq_poll_descriptors_count(snd_seq_t*, short) { return 1; }

int snd_seq_poll_descriptors(snd_seq_t* handle, struct pollfd* descriptors, unsigned int space, short events) {
  if (space < 1) return 0;
  descriptors[0].fd = SequencerOf(handle)->idle[0];
  descriptors[0].events = events;
  descriptors[0].revents = 0;
  return 1;
}

int snd_seq_create_simple_port(snd_seq_t* handle, const char*, unsigned int, unsigned int) {
  return SequencerOf(handle)->nextPort++;
}

int snd_seq_event_input(snd_seq_t*, snd_seq_event_t** event) {
  *event = nullptr;
  return -EAGAIN;
}

int snd_seq_client_id(snd_seq_t*) { return kOwnClient; }
int snd_seq_set_client_name(snd_seq_t*, const char*) { return 0; }
int snd_seq_alloc_queue(snd_seq_t*) { return 0; }
int snd_seq_free_queue(snd_seq_t*, int) { return 0; }
int snd_seq_delete_simple_port(snd_seq_t*, int) { return 0; }
int snd_seq_drain_output(snd_seq_t*) { return 0; }
int snd_seq_drop_input(snd_seq_t*) { return 0; }
int snd_seq_drop_output(snd_seq_t*) { return 0; }
int snd_seq_event_input_pending(snd_seq_t*, int) { return 0; }
int snd_seq_event_output(snd_seq_t*, snd_seq_event_t*) { return 0; }
int snd_seq_event_output_direct(snd_seq_t*, snd_seq_event_t*) { return 0; }
int snd_seq_free_event(snd_seq_event_t*) { return 0; }
int snd_seq_control_queue(snd_seq_t*, int, int, int, snd_seq_event_t*) { return 0; }
int snd_seq_get_port_info(snd_seq_t*, int, snd_seq_port_info_t*) { return 0; }
int snd_seq_set_port_info(snd_seq_t*, int, snd_seq_port_info_t*) { return 0; }
int snd_seq_get_queue_status(snd_seq_t*, int, snd_seq_queue_status_t*) { return 0; }
int snd_seq_get_queue_tempo(snd_seq_t*, int, snd_seq_queue_tempo_t*) { return 0; }
int snd_seq_set_queue_tempo(snd_seq_t*, int, snd_seq_queue_tempo_t*) { return 0; }
int snd_seq_set_queue_timer(snd_seq_t*, int, snd_seq_queue_timer_t*) { return 0; }
int snd_seq_remove_events(snd_seq_t*, snd_seq_remove_events_t*) { return 0; }
// No other client, port or subscription exists.
int snd_seq_get_any_client_info(snd_seq_t*, int, snd_seq_client_info_t*) { return -ENOENT; }
int snd_seq_get_any_port_info(snd_seq_t*, int, int, snd_seq_port_info_t*) { return -ENOENT; }
int snd_seq_query_next_client(snd_seq_t*, snd_seq_client_info_t*) { return -ENOENT; }
int snd_seq_query_next_port(snd_seq_t*, snd_seq_port_info_t*) { return -ENOENT; }
int snd_seq_query_port_subscribers(snd_seq_t*, snd_seq_query_subscribe_t*) { return -ENOENT; }
int snd_seq_subscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*) { return -ENOENT; }
int snd_seq_unsubscribe_port(snd_seq_t*, snd_seq_port_subscribe_t*) { return -ENOENT; }

}  // extern "C"
