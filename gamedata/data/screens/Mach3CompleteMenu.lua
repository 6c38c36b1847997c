-- The match-3 result dialog: once closed, a point's level goes back to the
-- map (counted as won); a board chosen by hand goes back to the choice.
Mach3CompleteMenu = Mach3CompleteMenu or {}

function Mach3CompleteMenu:OnDeactivate(next)
  if GameApp ~= nil and GameApp.Point ~= nil then
    GameApp:LevelFinished(true)
  else
    SwitchMenu("Mach3LevelsMenu")
  end
end
