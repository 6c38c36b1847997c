-- A yes/no question: its text is the request's "text" key. The dialog keeps
-- the answer in YesNoDialog.Result (1 yes, 2 no) for the screen that opened
-- it and listens; the script only puts it away once a button is clicked.
YesNoDialog = YesNoDialog or {}

function YesNoDialog:OnActivate(previous, depth)
  StaticWidget.SetTextEx(Widget.FindChild(self.Handle, "sttText"), Widget.GetUserAttr(self.Handle, "text"))
end

function YesNoDialog:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event ~= 1 then return end
  local name = Widget.GetName(button)
  if name == "YesButton" or name == "NoButton" then
    SwitchOffDialog(self.Handle)
  end
end
