-- The jigsaw game screen: its back button leaves the level (abandoned) for
-- the map when the level is a point's, else for the pastimes.
PuzzleGame = PuzzleGame or {}

function PuzzleGame:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnBack" then
    if GameApp.Point ~= nil then
      GameApp:LevelFinished(false)
    else
      SwitchMenu("PastimesMenu")
    end
  end
end

-- Esc opens the in-game menu over the game, which stands still under it.
function PuzzleGame:KeyDown(key)
  if key == 27 then GameApp:OpenInGameMenu() end
end
