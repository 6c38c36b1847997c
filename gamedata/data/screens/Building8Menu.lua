-- The trading post: the trades are the program's; "btnClose" closes it.
Building8Menu = Building8Menu or {}

function Building8Menu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnClose" then SwitchOffDialog(self.Handle) end
end
