-- The quit button asks; the main screen hears the answer.
MainMenu = MainMenu or {}

function MainMenu:ButtonEvent(button, event, arg)
  if event == 1 and Widget.GetName(button) == "btnQuit" then
    Menu.SetListenerEx(SwitchOnDialog("YesNoDialog?text=IDS_QUIT_QUESTION"), self.Handle)
  end
end
