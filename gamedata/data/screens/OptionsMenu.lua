-- The options dialog closes with its one button.
OptionsMenu = OptionsMenu or {}

function OptionsMenu:OnActivate(previous, depth)
  self.Opened = (self.Opened or 0) + 1
end

function OptionsMenu:ButtonEvent(button, event, arg)
  if event == 1 and Widget.GetName(button) == "btnClose" then
    SwitchOffDialog(self.Handle)
  end
end
