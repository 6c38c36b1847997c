-- The puzzle result dialog: once closed, a point's level goes back to
-- the map (counted as won); a level chosen among the pastimes goes back there.
PuzzleCompleteMenu = PuzzleCompleteMenu or {}

function PuzzleCompleteMenu:OnDeactivate(next)
  if GameApp.Point ~= nil then
    GameApp:LevelFinished(true)
  else
    SwitchMenu("PastimesMenu")
  end
end
