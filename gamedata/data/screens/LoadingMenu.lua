-- The loading screen, shown after the studio's logo: once "Common" is in,
-- its button leads on to the title. Reached from the title instead (data
-- that starts on the title sets FromTitle), it leads on to the river; the
-- title goes straight there once everything is loaded.
LoadingMenu = LoadingMenu or {}

function LoadingMenu:LoadCompleteEvent()
  self.Loaded = true
  self.Completed = (self.Completed or 0) + 1
end

function LoadingMenu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "ClickButton" then
    if self.FromTitle then
      self.FromTitle = nil
      SwitchMenu("RiverMenu?from=LoadingMenu")
    else
      SwitchMenu("MainMenu")
    end
  end
end
