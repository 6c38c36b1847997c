-- The board choice: a button names its level file in its "Level" attribute;
-- the game screen plays the level the game holds when it is shown.
Mach3LevelsMenu = Mach3LevelsMenu or {}

local BUTTON_PRESSED = 0
local BUTTON_CLICKED = 1

function Mach3LevelsMenu:ButtonEvent(button, event, arg)
  if event == BUTTON_PRESSED then PlaySound("SOUND_BTN_DOWN") end
  if event ~= BUTTON_CLICKED then return end
  local name = Widget.GetName(button)
  if name == "btnBack" then
    SwitchMenu("RiverMenu")
    return
  end
  local level = Widget.GetUserAttr(button, "Level")
  if level ~= nil and level ~= "" then
    self.LastLevel = level
    -- Played from here, not from a point of the map.
    if GameApp ~= nil then GameApp.Point = nil end
    Game:SetLevelName(level)
    SwitchMenu("Mach3Game")
  end
end
