-- The tutorial dialog: its scenes lie with the other scenes; the button
-- closes it and the game goes on.
TutorialDialog = TutorialDialog or {}
TutorialDialog.AnimationPath = "data/scenes/"

function TutorialDialog:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnOk" then
    SwitchOffDialog(self.Handle)
  end
end
