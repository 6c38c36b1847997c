-- The help page over the in-game menu: its button and Esc close it.
HelpDialog = HelpDialog or {}

function HelpDialog:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnClose" then SwitchOffDialog(self.Handle) end
end

function HelpDialog:KeyDown(key)
  if key == 27 then SwitchOffDialog(self.Handle) end
end
