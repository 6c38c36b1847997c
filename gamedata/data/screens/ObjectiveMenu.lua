-- The objective dialog: the close button puts it away; the map hears that
-- it closed and goes on with its check.
ObjectiveMenu = ObjectiveMenu or {}

function ObjectiveMenu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnClose" then SwitchOffDialog(self.Handle) end
end
