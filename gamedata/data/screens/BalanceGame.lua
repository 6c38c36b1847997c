-- The balance game screen: its back button leaves the level (abandoned) for
-- the pastimes.
BalanceGame = BalanceGame or {}

function BalanceGame:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnBack" then
    SwitchMenu("PastimesMenu")
  end
end
