-- The title screen: its buttons open the options and the quit question, or
-- lead to the river behind the curtain (the first time by way of the
-- loading screen, which loads what the river shows).
MainMenu = MainMenu or {}

local BUTTON_CLICKED = 1

function MainMenu:OnActivate(previous, depth)
  self.Shown = (self.Shown or 0) + 1
end

local BUTTON_PRESSED = 0

function MainMenu:ButtonEvent(button, event, arg)
  if event == BUTTON_PRESSED then PlaySound("SOUND_BTN_DOWN") end
  if event ~= BUTTON_CLICKED then return end
  local name = Widget.GetName(button)
  self.LastClicked = name
  if name == "btnPlay" then
    if LoadingMenu ~= nil and LoadingMenu.Loaded then
      SwitchMenu("RiverMenu?from=MainMenu")
    else
      SwitchMenu("LoadingMenu")
    end
  elseif name == "btnOptions" then
    SwitchOnDialog("OptionsMenu")
  elseif name == "btnQuit" then
    SwitchOnDialog("YesNoDialog?text=IDS_QUIT_QUESTION")
  end
end
