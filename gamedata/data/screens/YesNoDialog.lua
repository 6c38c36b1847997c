-- The quit question: the answer is left in YesNoDialog.Result (1 yes, 0 no)
-- and the application, told when the dialog closes, ends the game on yes.
YesNoDialog = YesNoDialog or {}

function YesNoDialog:OnActivate(previous, depth)
  self.Result = 0
  StaticWidget.SetTextEx(Widget.FindChild(self.Handle, "sttText"), Widget.GetUserAttr(self.Handle, "text"))
  if GameApp and GameApp.MenuListener then
    Menu.SetListener(self.Handle, GameApp.MenuListener)
  end
end

function YesNoDialog:ButtonEvent(button, event, arg)
  if event ~= 1 then return end
  local name = Widget.GetName(button)
  if name == "btnYes" then
    self.Result = 1
    SwitchOffDialog(self.Handle)
  elseif name == "btnNo" then
    self.Result = 0
    SwitchOffDialog(self.Handle)
  end
end
