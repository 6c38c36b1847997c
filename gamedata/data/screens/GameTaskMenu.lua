-- The task of a level: shows the text its request names and closes on its button.
GameTaskMenu = GameTaskMenu or {}

function GameTaskMenu:OnActivate(previous, depth)
  StaticWidget.SetTextEx(Widget.FindChild(self.Handle, "sttText"), Widget.GetUserAttr(self.Handle, "text"))
end

function GameTaskMenu:ButtonEvent(button, event, arg)
  if event == 1 and Widget.GetName(button) == "OkButton" then SwitchOffDialog(self.Handle) end
end
