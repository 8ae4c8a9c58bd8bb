-- A program from Ardour's preset list, then edits to a few parameters through Ardour's own
-- controls; save, close, reopen: every parameter value must come back as it was saved. Whether
-- opening marked the session modified is seen from outside (run.sh runs this once under gdb:
-- Ardour's Lua has no getter for the flag).
local Q = dofile ((os.getenv ("QV_ARDOUR_DIR") or ".") .. "/common.lua")

local name = "reopen"
local dir = Q.new_session (name)
local _, pi, proc = Q.add_track_with_plugin ()
local presets = Q.presets (pi)
if #presets < 3 then Q.fail ("Ardour lists fewer than three presets") end

local pr = presets[3]
Q.say (string.format ("PROGRAM '%s' %.3f ms", pr.label, Q.load_preset (pi, pr)))
Q.sleep_ms (1000)

-- Edit a spread of parameters to the end of their range away from where the program left them.
local count = pi:plugin (0):parameter_count ()
local edited = 0
for i = 0, count - 1, math.max (1, count // 12) do
  local _, _, pd = ARDOUR.LuaAPI.plugin_automation (proc, i)
  local current = ARDOUR.LuaAPI.get_processor_param (proc, i, true)
  -- the far end of the range: a valid value for continuous, stepped and on/off parameters alike
  local target = ((current - pd.lower) < 0.5 * (pd.upper - pd.lower)) and pd.upper or pd.lower
  if ARDOUR.LuaAPI.set_processor_param (proc, i, target) then
    edited = edited + 1
    Q.say (string.format ("EDIT %d '%s' %.6g -> %.6g", i, pd.label, current, target))
  end
end
Q.sleep_ms (1000)

local before = Q.values (pi, proc)
local saved = Session:save_state ("", false, false, false, false, false)
Q.say ("SAVE " .. tostring (saved))
Q.say ("CLOSING-FIRST")
close_session ()

Q.say ("REOPEN")
if not load_session (dir, name) then Q.fail ("could not reopen the session") end
Q.say ("REOPENED")
Q.sleep_ms (2000) -- let the plug-in process and post whatever it posts after a restore
if os.getenv ("QV_MARK_MODIFIED") then
  Session:set_dirty () -- control run: marks the session modified on purpose
  Q.say ("MARKED on purpose")
end
local _, pi2, proc2 = Q.find_insert ()
local after, count2 = Q.values (pi2, proc2)

local differ = 0
for i = 0, count - 1 do
  if after[i] == nil or math.abs (after[i] - before[i]) > 1e-6 * math.max (1, math.abs (before[i])) then
    differ = differ + 1
    if differ <= 10 then
      local _, _, pd = ARDOUR.LuaAPI.plugin_automation (proc2, i)
      Q.say (string.format ("DIFF %d '%s' saved %.6g reopened %s", i, pd.label, before[i], tostring (after[i])))
    end
  end
end
Q.say (string.format ("RESULT edited=%d differ=%d of=%d count_after=%d", edited, differ, count, count2))
Q.say ("CLOSING")
close_session ()
Q.say ("SCRIPT-END")
