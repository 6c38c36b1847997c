-- The town screen: the button back to the map; the buildings, their dialogs
-- and the tips are the program's.
TownMenu = TownMenu or {}

-- Once the player has been in the town, the map's town button stops glowing.
function TownMenu:OnActivate(previous, depth)
  Player:SetFlag(GameApp.FLAG_TOWN_NEWS, 0)
end

function TownMenu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnMap" then
    SwitchMenu("MapMenu", "AniCurtainMenu")
  end
end
