-- A message: shows the text its request names and closes on its button.
MessageDialog = MessageDialog or {}

function MessageDialog:OnActivate(previous, depth)
  StaticWidget.SetTextEx(Widget.FindChild(self.Handle, "sttText"), Widget.GetUserAttr(self.Handle, "text"))
end

function MessageDialog:ButtonEvent(button, event, arg)
  if event == 1 and Widget.GetName(button) == "OkButton" then SwitchOffDialog(self.Handle) end
end
