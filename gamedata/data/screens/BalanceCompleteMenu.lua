-- The balance result dialog: once closed, a point's level goes back to
-- the map (counted as won); a level chosen among the pastimes goes back there.
BalanceCompleteMenu = BalanceCompleteMenu or {}

function BalanceCompleteMenu:OnDeactivate(next)
  if GameApp.Point ~= nil then
    GameApp:LevelFinished(true)
  else
    SwitchMenu("PastimesMenu")
  end
end
