-- The pastimes: a button names its level file and its game screen; the
-- game screen plays the level the game holds when it is shown.
PastimesMenu = PastimesMenu or {}

function PastimesMenu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event ~= 1 then return end
  if Widget.GetName(button) == "btnBack" then
    SwitchMenu("RiverMenu")
    return
  end
  local level = Widget.GetUserAttr(button, "Level")
  local game = Widget.GetUserAttr(button, "Game")
  if level ~= nil and level ~= "" and game ~= nil and game ~= "" then
    Game:SetLevelName(level)
    SwitchMenu(game)
  end
end
