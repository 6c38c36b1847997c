-- The word game screen: its back button leaves the level (abandoned) for the
-- map.
WordsGame = WordsGame or {}

function WordsGame:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnBack" then GameApp:LevelFinished(false) end
end

-- Esc opens the in-game menu over the game, which stands still under it.
function WordsGame:KeyDown(key)
  if key == 27 then GameApp:OpenInGameMenu() end
end
