-- The title screen: its buttons open the options, the players and the quit
-- question (whose answer the screen itself hears), switch to the help and
-- scores pages, or lead to the river behind the curtain (by way of the
-- loading screen when the game started on the title, so that what the river
-- shows is loaded first). When the curtain opens on it and nobody has
-- played yet (the first start), the screen asks for the player's name.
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
      LoadingMenu = LoadingMenu or {}
      LoadingMenu.FromTitle = true
      SwitchMenu("LoadingMenu")
    end
  elseif name == "btnOptions" then
    SwitchOnDialog("OptionsMenu")
  elseif name == "btnQuit" then
    local question = SwitchOnDialog("YesNoDialog?text=IDS_QUIT_QUESTION")
    if question then Menu.SetListenerEx(question, self.Handle) end
  elseif name == "btnProfiles" then
    SwitchOnDialog("ProfilesMenu")
  elseif name == "btnHelp" then
    SwitchMenu("HelpMenu")
  elseif name == "btnScores" then
    SwitchMenu("ScoresMenu")
  end
end
