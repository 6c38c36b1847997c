-- The world map: its bar's buttons open the in-game menu, lead to the town
-- and open the objective and inventory dialogs; Esc opens the in-game menu
-- as the "Menu" button does and as it does over a game, the key under Esc the
-- script console. The points and regions are played by GameApp.lua.
MapMenu = MapMenu or {}

local BUTTON_PRESSED = 0
local BUTTON_CLICKED = 1
local KEY_ESCAPE = 27
local KEY_CONSOLE = 192

function MapMenu:OnActivate(previous, depth)
  self.Shown = (self.Shown or 0) + 1
  GameApp:PrepareRegion()
end

function MapMenu:ButtonEvent(button, event, arg)
  if event == BUTTON_PRESSED then PlaySound("SOUND_BTN_DOWN") end
  if event ~= BUTTON_CLICKED then return end
  local name = Widget.GetName(button)
  self.LastClicked = name
  if name == "btnMenu" then
    GameApp:OpenInGameMenu()
  elseif name == "btnTown" then
    SwitchMenu("TownMenu")
  elseif name == "btnObjective" then
    SwitchOnDialog("ObjectiveMenu")
  elseif name == "btnInventory" then
    SwitchOnDialog("InventoryMenu")
  end
end

function MapMenu:KeyDown(key)
  if key == KEY_CONSOLE then
    SwitchOnDialog("ConsoleMenu")
  elseif key == KEY_ESCAPE then
    GameApp:OpenInGameMenu()
  end
end
