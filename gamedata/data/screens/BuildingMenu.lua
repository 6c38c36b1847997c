-- The production dialogs of the town's buildings (one table per building
-- slot, each named like its screen): "btnOk" confirms the orders, which the
-- town then produces; "btnCancel" closes after the program has cancelled them.
local function ProductionDialog(name)
  local dialog = _G[name] or {}
  function dialog:ButtonEvent(button, event, arg)
    if event == 0 then PlaySound("SOUND_BTN_DOWN") end
    if event ~= 1 then return end
    local n = Widget.GetName(button)
    if n == "btnOk" or n == "btnCancel" then SwitchOffDialog(self.Handle) end
  end
  _G[name] = dialog
end

for slot = 0, 7 do ProductionDialog("Building" .. slot .. "Menu") end
