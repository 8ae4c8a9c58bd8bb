-- Programs from Ardour's preset list while the transport rolls, with every plug-in parameter's
-- automation in one state (Write unless QV_AUTO says Touch, Latch, Play or Off). The plug-in's
-- editor is never opened (there is no GUI at all). Reports each load's time and the automation
-- events written. Ardour crashing shows as the process's exit status (run.sh records it).
local Q = dofile ((os.getenv ("QV_ARDOUR_DIR") or ".") .. "/common.lua")

local mode_name = os.getenv ("QV_AUTO") or "Write"
local choices = tonumber (os.getenv ("QV_CHOICES") or "18")
local modes = { Off = ARDOUR.AutoState.Off, Play = ARDOUR.AutoState.Play, Write = ARDOUR.AutoState.Write,
                Touch = ARDOUR.AutoState.Touch, Latch = ARDOUR.AutoState.Latch }
local state = modes[mode_name] or Q.fail ("unknown automation state " .. mode_name)

Q.unlimit_automatables ()
Q.new_session ("rolling-" .. mode_name)
local _, pi, proc = Q.add_track_with_plugin ()
local controls = Q.controls (pi)
local presets = Q.presets (pi)
Q.say ("PARAMS " .. pi:plugin (0):parameter_count () .. " automatable " .. #controls .. " presets " .. #presets)
if #presets < 2 then Q.fail ("Ardour lists fewer than two presets") end

Q.set_auto_state (controls, state)
local base = Q.event_counts (controls) -- setting a state may add Ardour's own initial points
Q.say ("AUTOMATION " .. mode_name)
Q.roll ()
Q.say ("ROLLING")
Q.sleep_ms (500)
Q.say ("ROLLED 500 ms, no program chosen yet")

local times, changed = {}, {}
local count = pi:plugin (0):parameter_count ()
local previous = Q.values (pi, proc)
for n = 1, choices do
  local pr = presets[(n % #presets) + 1]
  Q.say (string.format ("CHOOSE %d '%s'", n, pr.label))
  local ms = Q.load_preset (pi, pr)
  times[#times + 1] = ms
  Q.say (string.format ("LOAD %d '%s' %.3f ms", n, pr.label, ms))
  Q.sleep_ms (300) -- let anything the plug-in posts reach the host while rolling
  local now = Q.values (pi, proc)
  changed[#changed + 1] = Q.count_differing (previous, now, count)
  previous = now
end
if os.getenv ("QV_TOUCH_ONE") then
  -- control run: touch one parameter as a user would, so the count is seen to catch a written edit
  local ac = controls[3].ac
  local t = Temporal.timepos_t (Session:transport_sample ())
  ac:start_touch (t)
  for k = 1, 5 do
    ac:set_value (k / 5, PBD.GroupControlDisposition.NoGroup)
    Q.sleep_ms (50)
  end
  ac:stop_touch (Temporal.timepos_t (Session:transport_sample ()))
  Q.say ("TOUCHED one parameter")
end
Q.sleep_ms (1000)
Q.stop ()
Q.sleep_ms (300)

local lo, hi = Q.minmax (times)
local clo, chi = Q.minmax (changed)
local values = Q.values (pi, proc)
Q.say (string.format ("VIEW values changed per program (as the plug-in reports them to Ardour) min=%d max=%d;"
                      .. " automation controls differing from them after the last: %d of %d",
                      clo, chi, Q.controls_behind (controls, values), #controls))
local events, params = Q.new_events (controls, base, proc, 3)
Q.say (string.format ("RESULT auto=%s loads=%d min_ms=%.3f max_ms=%.3f new_events=%d params_with_new_events=%d",
                      mode_name, #times, lo, hi, events, params))
Q.say ("CLOSING")
close_session ()
Q.say ("SCRIPT-END")
