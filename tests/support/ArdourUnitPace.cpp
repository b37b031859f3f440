/*
 * Passes one number from the unit to Ardour's audio thread in two hops, and a wait at the end of
 * it slows Ardour down to the unit. The sink stores a request's time in a mapped file,
 * pace_relay() copies it from there into the processor's shared memory, and dsp_run compares it
 * with the times of its own recent calls. The middle hop happens only when the session's script
 * calls it, so a script that stops relaying while the pace is on leaves cycles held until the
 * safety net lets them go.
 */
#include "ArdourUnitPace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace ardourtest {
namespace {

// The host says its time information carries the clock (kVstNanosValid).
constexpr std::int32_t kNanosValid = 1 << 8;

// The audio is copied before any return, so it passes whether or not a cycle is held. The ring
// keeps the times of the last 16 calls: call 20 writes slot 4 and compares with slot 12, written 8
// calls before. A hold ends when an answer reaches that time, when int 3 is cleared, or after 10
// seconds; one given up still counts among the cycles held. Times are kept relative to the base
// because a shared int has room for only about 35 minutes of microseconds.
const char* const kProcessorScript = R"lua(
ardour {
  ["type"] = "dsp",
  name = "Unit Pace",
  category = "Utility",
  license = "MIT",
  author = "Pelorin tests",
  description = [[Holds a process cycle until the simulated unit has answered a request made a few cycles before]]
}

-- Shared ints. Set by the session's script: 0 and 1 the base of the times below (the
-- monotonic clock in microseconds, its upper bits and its lower 30 bits), 2 the time after
-- the base of the request the unit answered last (0: none yet), 3 nonzero while cycles are
-- held. Kept here: 4 cycles held, 5 milliseconds they were held in all, 6 the longest hold,
-- 7 holds given up.
-- The calls (cycles, or the parts a loop's wrap splits one into) the unit may lag before
-- one is held: the plug-ins play a block 16 cycles after they asked for it, and the master
-- bus runs last in a cycle, so that a hold here keeps the next cycle's blocks in.
local kBehind = 8
-- A safety net for a unit that answers nothing more: a cycle is held at most this long.
local kGiveUp = 10000000

function dsp_ioconfig () return { { audio_in = 2, audio_out = 2 } } end

function dsp_init (rate)
  local shm = self:shmem()
  shm:allocate(8)
  shm:clear()
  ends = {}
  cycles = 0
end

function dsp_run (ins, outs, n)
  for c = 1, 2 do
    if ins[c] ~= outs[c] then ARDOUR.DSP.copy_vector(outs[c], ins[c], n) end
  end
  local shm = self:shmem()
  if shm:atomic_get_int(3) == 0 then return end
  local base = shm:atomic_get_int(0) * 1073741824 + shm:atomic_get_int(1)
  cycles = cycles + 1
  ends[cycles % 16] = ARDOUR.LuaAPI.monotonic_time() - base
  if cycles <= kBehind then return end
  -- Requests made after this time came in the last kBehind cycles. Until the unit has
  -- answered one, the plug-ins have not found it yet.
  local since = ends[(cycles - kBehind) % 16]
  local answered = shm:atomic_get_int(2)
  if answered == 0 or answered >= since then return end
  local start = ARDOUR.LuaAPI.monotonic_time()
  local now = start
  while shm:atomic_get_int(2) < since and shm:atomic_get_int(3) ~= 0 do
    if now - start > kGiveUp then
      shm:atomic_set_int(7, shm:atomic_get_int(7) + 1)
      break
    end
    ARDOUR.LuaAPI.usleep(200)
    now = ARDOUR.LuaAPI.monotonic_time()
  end
  local held = (now - start) // 1000
  shm:atomic_set_int(4, shm:atomic_get_int(4) + 1)
  shm:atomic_set_int(5, shm:atomic_get_int(5) + held)
  if held > shm:atomic_get_int(6) then shm:atomic_set_int(6, held) end
end
)lua";

// The base lies a second in the past, so a time after it is above 0, which is kept for "none yet".
// pace_start writes the base and relays once before it sets int 3, so the processor never holds a
// cycle against an unset base. pace_relay reads the two 8-byte words as the C++ side lays them out
// and skips a short read, an unequal pair or a time not after the base; the next call tries again.
const char* const kSessionLua = R"lua(
local pace_file = os.getenv("PACE_FILE")
local pace_base = ARDOUR.LuaAPI.monotonic_time() - 1000000
local pace_shms = {}

function pace_start(session)
  pace_shms = {}
  for route in session:get_routes():iter() do
    local i = 0
    while not route:nth_plugin(i):isnil() do
      local proc = route:nth_plugin(i)
      if proc:name() == "Unit Pace" then
        local shm = proc:to_insert():plugin(0):to_luaproc():shmem()
        shm:atomic_set_int(0, pace_base // 1073741824)
        shm:atomic_set_int(1, pace_base % 1073741824)
        table.insert(pace_shms, shm)
      end
      i = i + 1
    end
  end
  assert(#pace_shms > 0, "no Unit Pace in the session")
  pace_relay()
  for _, shm in ipairs(pace_shms) do shm:atomic_set_int(3, 1) end
end

function pace_relay()
  if #pace_shms == 0 then return end
  local file = io.open(pace_file, "rb")
  if not file then return end
  local words = file:read(16)
  file:close()
  if not words or #words < 16 then return end
  local micros, check = string.unpack("<i8<i8", words)
  if micros ~= check or micros <= pace_base then return end
  for _, shm in ipairs(pace_shms) do shm:atomic_set_int(2, micros - pace_base) end
end

function pace_stop()
  for _, shm in ipairs(pace_shms) do shm:atomic_set_int(3, 0) end
end

function pace_report()
  local shm = pace_shms[1]
  if not shm then return "no pace" end
  return string.format("PACE held %d cycles for %d ms (longest %d ms), gave up on %d", shm:atomic_get_int(4),
    shm:atomic_get_int(5), shm:atomic_get_int(6), shm:atomic_get_int(7))
end
)lua";

}  // namespace

// A failure at any step returns with words_ still null, which is what Valid() reports.
ArdourUnitPace::ArdourUnitPace(std::string path) : path_(std::move(path)) {
  const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  // The file needs its full size before it is mapped: touching a page beyond a file's end raises
  // SIGBUS.
  if (::ftruncate(fd, sizeof(Words)) != 0) {
    ::close(fd);
    return;
  }
  // The mapping stays valid after the descriptor is closed.
  void* mapped = ::mmap(nullptr, sizeof(Words), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return;
  words_ = new (mapped) Words;
}

ArdourUnitPace::~ArdourUnitPace() {
  if (words_) ::munmap(words_, sizeof(Words));
}

// The returned function keeps a copy of the pointer, not of this object, so the unit must stop
// calling it before the pace is destroyed.
simunit::AnswerSink ArdourUnitPace::Sink() {
  return [words = words_](const unitcodec::AudioRequestDatagram& request) {
    if (!words || !(request.head.time.flags & kNanosValid)) return;
    // Cut to whole microseconds, the unit of the Lua clock it is compared with: 2500999 ns becomes
    // 2500.
    const auto micros = static_cast<std::int64_t>(request.head.time.nanoSeconds / 1000);
    // Requests are answered in order; a later one never takes the time back.
    if (micros <= words->micros.load(std::memory_order_relaxed)) return;
    // A reader that comes between the two stores finds a new first word beside an old second one
    // and drops the pair.
    words->micros.store(micros, std::memory_order_release);
    words->check.store(micros, std::memory_order_release);
  };
}

const char* ArdourUnitPace::ProcessorScript() { return kProcessorScript; }

const char* ArdourUnitPace::SessionLua() { return kSessionLua; }

}  // namespace ardourtest
