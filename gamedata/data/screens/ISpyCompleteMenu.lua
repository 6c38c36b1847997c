-- The result dialog: once closed, the won level counts on the map.
ISpyCompleteMenu = ISpyCompleteMenu or {}

function ISpyCompleteMenu:OnDeactivate(next)
  GameApp:LevelFinished(true)
end
