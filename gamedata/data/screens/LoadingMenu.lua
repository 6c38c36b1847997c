-- The loading screen: once "Common" is in, its button leads on to the river;
-- the title goes straight there from then on.
LoadingMenu = LoadingMenu or {}

function LoadingMenu:LoadCompleteEvent()
  self.Loaded = true
  self.Completed = (self.Completed or 0) + 1
end

function LoadingMenu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "ClickButton" then
    SwitchMenu("RiverMenu?from=LoadingMenu")
  end
end
