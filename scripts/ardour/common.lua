-- Shared helpers for the headless Ardour checks (ardour7-lua, Dummy backend).
-- Loaded by each check with dofile; run.sh sets QV_ARDOUR_DIR and QV_WORK.

local Q = {}

-- Ardour's print goes through stdio like io.write; flush after every line so a
-- crash does not swallow what was already reported.
function Q.say (...)
  local parts = {}
  for i = 1, select ("#", ...) do parts[#parts + 1] = tostring (select (i, ...)) end
  io.stdout:write (table.concat (parts, " "), "\n")
  io.stdout:flush ()
end

function Q.fail (msg)
  Q.say ("FAIL " .. msg)
  Q.say ("SCRIPT-END")
  error (msg)
end

function Q.sleep_ms (ms) ARDOUR.LuaAPI.usleep (math.floor (ms * 1000)) end
function Q.now_ms () return ARDOUR.LuaAPI.monotonic_time () / 1000.0 end

Q.work = os.getenv ("QV_WORK") or "/tmp/quorvane-ardour"
Q.plugin_name = os.getenv ("QV_PLUGIN") or "QUORVANE"

-- Every parameter gets an automation control, so automation can be set on all of them.
function Q.unlimit_automatables ()
  ARDOUR.config ():set_limit_n_automatables (0)
end

function Q.new_session (name)
  local dir = Q.work .. "/" .. name
  os.execute ("rm -rf '" .. dir .. "'")
  assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
  local s = create_session (dir, name, 48000)
  if not s then Q.fail ("could not create session " .. dir) end
  return dir
end

function Q.add_track_with_plugin ()
  local tl = Session:new_audio_track (1, 2, nil, 1, "Track", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true)
  local track = tl:front ()
  local proc = ARDOUR.LuaAPI.new_plugin (Session, Q.plugin_name, ARDOUR.PluginType.VST3, "")
  if proc:isnil () then Q.fail ("plug-in '" .. Q.plugin_name .. "' not found (VST3 scan?)") end
  if track:add_processor_by_index (proc, 0, nil, true) ~= 0 then Q.fail ("could not insert the plug-in") end
  return track, proc:to_insert (), proc
end

-- The first VST3 insert of the first track (after reopening a session).
function Q.find_insert ()
  for r in Session:get_tracks ():iter () do
    local i = 0
    while true do
      local proc = r:nth_plugin (i)
      if proc:isnil () then break end
      local pi = proc:to_insert ()
      if not pi:isnil () and pi:type () == ARDOUR.PluginType.VST3 then return r, pi, proc end
      i = i + 1
    end
  end
  Q.fail ("no VST3 insert in the session")
end

-- Automation controls of the plug-in's input parameters: list of {index, control}.
function Q.controls (pi)
  local out = {}
  local plug = pi:plugin (0)
  for i = 0, plug:parameter_count () - 1 do
    local ac = pi:to_automatable ():automation_control (
      Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
    if not ac:isnil () then out[#out + 1] = { index = i, ac = ac } end
  end
  return out
end

function Q.set_auto_state (controls, state)
  for _, c in ipairs (controls) do c.ac:set_automation_state (state) end
end

-- Number of automation events in each control's list, by position in `controls`.
function Q.event_counts (controls)
  local counts = {}
  for k, c in ipairs (controls) do counts[k] = c.ac:alist ():events ():size () end
  return counts
end

-- Events added since `base` (from Q.event_counts): total, and how many parameters gained any.
-- Prints the events of the first `show` parameters that gained some.
function Q.new_events (controls, base, proc, show)
  local added, params = 0, 0
  for k, c in ipairs (controls) do
    local al = c.ac:alist ()
    local n = al:events ():size () - base[k]
    if n ~= 0 then
      added = added + n
      params = params + 1
      if params <= show then
        local _, _, pd = ARDOUR.LuaAPI.plugin_automation (proc, c.index)
        local parts = {}
        for e in al:events ():iter () do parts[#parts + 1] = string.format ("%.6g", e.value) end
        Q.say (string.format ("EVENTS %d '%s' %d -> %d: %s", c.index, pd.label, base[k], base[k] + n,
                              table.concat (parts, " ")))
      end
    end
  end
  return added, params
end

-- Ardour's preset list for the plug-in: the factory programs, which Ardour names
-- VST3-P:<class id>:<index as 4 digits>, as the instance's own PresetRecords (what its preset box loads).
-- (PluginInfo:get_presets lists only presets saved on disk, so the list is asked of the instance.)
function Q.presets (pi)
  local plug = pi:plugin (0)
  local uid = plug:get_info ().unique_id
  local list = {}
  for i = 0, 9999 do
    local pr = plug:preset_by_uri (string.format ("VST3-P:%s:%04d", uid, i))
    if not pr or not pr.valid then break end
    list[#list + 1] = pr
  end
  return list
end

function Q.roll ()
  Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  local t0 = Q.now_ms ()
  while not Session:transport_rolling () do
    if Q.now_ms () - t0 > 10000 then Q.fail ("transport did not start rolling") end
    Q.sleep_ms (10)
  end
end

function Q.stop ()
  Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  local t0 = Q.now_ms ()
  while Session:transport_rolling () do
    if Q.now_ms () - t0 > 10000 then Q.fail ("transport did not stop") end
    Q.sleep_ms (10)
  end
end

-- Load one preset from Ardour's list the way its preset box does; returns the call's time in ms.
function Q.load_preset (pi, pr)
  local t0 = Q.now_ms ()
  local ok = pi:plugin (0):load_preset (pr)
  local dt = Q.now_ms () - t0
  if not ok then Q.fail ("load_preset refused '" .. pr.label .. "'") end
  return dt
end

-- Parameter values as Ardour's plug-in reports them, by index.
function Q.values (pi, proc)
  local plug = pi:plugin (0)
  local v = {}
  for i = 0, plug:parameter_count () - 1 do v[i] = ARDOUR.LuaAPI.get_processor_param (proc, i, true) end
  return v, plug:parameter_count ()
end

-- How many parameters differ between two value tables (from Q.values).
function Q.count_differing (a, b, count)
  local n = 0
  for i = 0, count - 1 do
    if a[i] == nil or b[i] == nil or math.abs (a[i] - b[i]) > 1e-6 * math.max (1, math.abs (a[i])) then n = n + 1 end
  end
  return n
end

-- How many of Ardour's automation controls hold a value other than the one the plug-in reports.
function Q.controls_behind (controls, values)
  local n = 0
  for _, c in ipairs (controls) do
    if math.abs (c.ac:get_value () - values[c.index]) > 1e-4 then n = n + 1 end
  end
  return n
end

function Q.minmax (list)
  local lo, hi = math.huge, -math.huge
  for _, x in ipairs (list) do lo = math.min (lo, x); hi = math.max (hi, x) end
  return lo, hi
end

return Q
