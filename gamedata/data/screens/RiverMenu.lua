-- The river screen: back to the title behind the curtain.
RiverMenu = RiverMenu or {}

function RiverMenu:OnActivate(previous, depth)
  self.From = Widget.GetUserAttr(self.Handle, "from")
end

function RiverMenu:ButtonEvent(button, event, arg)
  if event == 1 and Widget.GetName(button) == "btnBack" then
    SwitchMenu("MainMenu")
  end
end
