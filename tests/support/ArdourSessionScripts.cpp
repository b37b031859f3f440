/*
 * Holds two pieces of Lua as string literals and hands them out. The first is a whole program that
 * builds and saves a session; the second is a set of global functions that a test's own script is
 * appended to. Both take their settings from environment variables, so the text is the same for
 * every test and the process that starts the Lua program has to set them. They report through
 * printed lines: a final marker is printed only when everything before it went through, because a
 * failed assert ends the script first.
 */
#include "ArdourSessionScripts.h"

#include "ArdourUnitPace.h"

namespace ardourtest {
namespace {

// The order of the steps matters. Notes are grouped by track number first; a line that is not four
// whole numbers leaves no track to file it under and stops the script. Positions in add() fix the
// signal path: the instrument is at 0 and its probe at 1, so the probe sees the instrument's
// output, and on FX the source at 0 feeds the effect at 1 and the probe at 2. Each region starts
// at 0 on its track's playlist, and a track without notes still gets one. A note's start and
// length are ticks with a beat count of 0.
const char* const kMakeScript = R"lua(
local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend)
assert(backend:set_buffer_size(256) == 0)
local s = create_session(os.getenv("SESSION_FOLDER"), os.getenv("SESSION_NAME"), 48000)
assert(s)
local count = tonumber(os.getenv("TRACKS"))
local fx_routing = os.getenv("FX_ROUTING")
local notes = {}
for line in io.lines(os.getenv("NOTES_FILE")) do
  local track, start, length, note = line:match("^(%d+) (%d+) (%d+) (%d+)$")
  track = tonumber(track)
  notes[track] = notes[track] or {}
  table.insert(notes[track], { tonumber(start), tonumber(length), tonumber(note) })
end
-- Every track is made before any is bounced: a track made after a bounce now and then
-- fails (a port that already exists) and ends the program.
local tracks = {}
for t = 1, count do
  local list = s:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Track " .. t,
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
  for track in list:iter() do table.insert(tracks, track) end
  assert(#tracks == t and tracks[t]:name() == "Track " .. t, "no track named Track " .. t)
end
local fx
if fx_routing then
  local list = s:new_audio_track(2, 2, nil, 1, "FX", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal,
    true, false)
  for track in list:iter() do fx = track end
  assert(fx and fx:name() == "FX", "no track named FX")
end
local function add(route, processor, at, what)
  assert(not processor:isnil(), what .. " is not among Ardour's plug-ins and scripts")
  assert(route:add_processor_by_index(processor, at, nil, true) == 0, what .. " cannot be added")
  return processor
end
for t, track in ipairs(tracks) do
  local plugin = add(track, ARDOUR.LuaAPI.new_plugin(s, "Quorvin Instrument", ARDOUR.PluginType.LXVST, ""), 0,
    "Quorvin Instrument")
  -- Ardour saves the parameters beside the chunk and sets them again at loading.
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, tonumber(os.getenv("ROUTING_" .. t))))
  add(track, ARDOUR.LuaAPI.new_luaproc(s, "Output Probe"), 1, "Output Probe")
end
if fx then
  add(fx, ARDOUR.LuaAPI.new_luaproc(s, "Index Source"), 0, "Index Source")
  local plugin = add(fx, ARDOUR.LuaAPI.new_plugin(s, "Quorvin FX", ARDOUR.PluginType.LXVST, ""), 1, "Quorvin FX")
  assert(ARDOUR.LuaAPI.set_processor_param(plugin, 0, tonumber(fx_routing)))
  add(fx, ARDOUR.LuaAPI.new_luaproc(s, "Delay Probe"), 2, "Delay Probe")
end
add(s:master_out(), ARDOUR.LuaAPI.new_luaproc(s, "Unit Pace"), 0, "Unit Pace")
-- A region from an empty bounce, its notes added through its model.
local length = tonumber(os.getenv("REGION_SAMPLES"))
for t, track in ipairs(tracks) do
  local progress = ARDOUR.InterThreadInfo()
  local region = track:bounce_range(0, length, progress, ARDOUR.LuaAPI.nil_proc(), false, "")
  assert(not region:isnil(), "the bounce made no region")
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false)
  local model = region:to_midiregion():model()
  local diff = model:new_note_diff_command("notes")
  for _, n in ipairs(notes[t] or {}) do
    diff:add(ARDOUR.LuaAPI.new_noteptr(0, Temporal.Beats(0, n[1]), Temporal.Beats(0, n[2]), n[3], 100))
  end
  model:apply_command(s, diff)
end
s:save_state("", false, false, false, false, false)
close_session()
print("SESSION SAVED")
)lua";

// wait() sleeps 1 ms a round for 300000 rounds, so it gives up after 300 seconds at the earliest,
// and it looks on_wait up each round, so a body may define it late. A probe's shared memory starts
// with 8 head ints: int 0 counts the entries, int 5 tells the layout. Entry k takes three words,
// read at 3k + 1 to 3k + 3 because the Lua arrays count from 1. Layout 1 holds ints only and has a
// second table of pairs behind the room for 16384 entries, from word 49152, counted by int 6.
// reset_probes leaves the layout alone. end_session reads the report while the processors still
// exist, then releases held cycles before closing.
const char* const kHelpers = R"lua(
function say(text) print(text) io.stdout:flush() end

function wait(done)
  for _ = 1, 300000 do
    pace_relay()
    if on_wait then on_wait() end
    if done() then return end
    ARDOUR.LuaAPI.usleep(1000)
  end
  error("waited too long")
end

function open_session()
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  assert(backend)
  assert(backend:set_buffer_size(256) == 0)
  local s = load_session(os.getenv("SESSION_FOLDER"), os.getenv("SESSION_NAME"))
  assert(s, "the session does not load")
  assert(s:get_block_size() == 256 and s:nominal_sample_rate() == 48000, "not 256 frames at 48 kHz")
  pace_start(s)
  return s
end

function wait_for_go()
  wait(function()
    local go = io.open(os.getenv("GO_FILE"), "r")
    if go then go:close() end
    return go ~= nil
  end)
end

-- Calls visit(route, shm, layout) for each probe of the session.
local function each_probe(s, visit)
  for route in s:get_routes():iter() do
    local i = 0
    while not route:nth_plugin(i):isnil() do
      local processor = route:nth_plugin(i)
      if processor:name() == "Output Probe" or processor:name() == "Delay Probe" then
        local shm = processor:to_insert():plugin(0):to_luaproc():shmem()
        visit(route, shm, shm:atomic_get_int(5))
      end
      i = i + 1
    end
  end
end

function write_probes(s, suffix)
  local kHead, kEntries = 8, 16384
  each_probe(s, function(route, shm, layout)
    local out = assert(io.open(os.getenv("OUTPUT_FOLDER") .. "/" .. route:name() .. suffix .. ".txt", "w"))
    local head = {}
    for k = 0, kHead - 1 do head[#head + 1] = string.format("%d", shm:atomic_get_int(k)) end
    out:write(table.concat(head, " ") .. "\n")
    local ints, floats = shm:to_int(kHead):array(), shm:to_float(kHead):array()
    for k = 0, shm:atomic_get_int(0) - 1 do
      if layout == 1 then
        out:write(string.format("%d %d %d\n", ints[3 * k + 1], ints[3 * k + 2], ints[3 * k + 3]))
      else
        out:write(string.format("%d %.9g %.9g\n", ints[3 * k + 1], floats[3 * k + 2], floats[3 * k + 3]))
      end
    end
    if layout == 1 then
      for k = 0, shm:atomic_get_int(6) - 1 do
        out:write(string.format("%d %d\n", ints[3 * kEntries + 2 * k + 1], ints[3 * kEntries + 2 * k + 2]))
      end
    end
    out:close()
  end)
end

function reset_probes(s)
  each_probe(s, function(route, shm, layout)
    shm:atomic_set_int(0, 0)
    shm:atomic_set_int(1, 0)
    shm:atomic_set_int(2, -1)
    shm:atomic_set_int(3, -1)
    shm:atomic_set_int(4, 0)
    shm:atomic_set_int(6, 0)
  end)
end

function end_session()
  say(pace_report())
  pace_stop()
  close_session()
  say("PLAYED")
end
)lua";

}  // namespace

const char* MakeSessionScript() { return kMakeScript; }

// The three parts become one Lua chunk. The helpers call the pace functions, and the body runs as
// soon as it is reached, so it has to come last, when both sets are defined.
std::string PlayingScript(const std::string& body) {
  return std::string(ArdourUnitPace::SessionLua()) + kHelpers + body;
}

}  // namespace ardourtest
