-- The match-3 game screen: its back button leaves the level (abandoned) for
-- the map when the level is a point's, else for the board choice.
Mach3Game = Mach3Game or {}

local BUTTON_PRESSED = 0
local BUTTON_CLICKED = 1

function Mach3Game:ButtonEvent(button, event, arg)
  if event == BUTTON_PRESSED then PlaySound("SOUND_BTN_DOWN") end
  if event == BUTTON_CLICKED and Widget.GetName(button) == "btnBack" then
    if GameApp ~= nil and GameApp.Point ~= nil then
      GameApp:LevelFinished(false)
    else
      SwitchMenu("Mach3LevelsMenu")
    end
  end
end

-- Esc opens the in-game menu over the game, which stands still under it.
function Mach3Game:KeyDown(key)
  if key == 27 then GameApp:OpenInGameMenu() end
end
