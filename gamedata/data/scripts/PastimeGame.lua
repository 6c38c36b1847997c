-- What the jigsaw and balance game screens share: the back button leaves the
-- level (abandoned) for the map when the level is a point's, else for the
-- pastimes, and Esc opens the in-game menu over the game, which stands still
-- under it. A screen's script runs this file and hands over its table.
function PastimeGameScreen(screen)
  function screen:ButtonEvent(button, event, arg)
    if event == 0 then PlaySound("SOUND_BTN_DOWN") end
    if event == 1 and Widget.GetName(button) == "btnBack" then
      if GameApp.Point ~= nil then
        GameApp:LevelFinished(false)
      else
        SwitchMenu("PastimesMenu")
      end
    end
  end

  function screen:KeyDown(key)
    if key == 27 then GameApp:OpenInGameMenu() end
  end

  return screen
end
