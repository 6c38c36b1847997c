-- The town screen: the button back to the map; the buildings, their dialogs
-- and the tips are the program's.
TownMenu = TownMenu or {}

function TownMenu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnMap" then
    SwitchMenu("MapMenu", "AniCurtainMenu")
  end
end
