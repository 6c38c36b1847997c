-- The result dialog: once closed, the won level counts on the map.
WordsCompleteMenu = WordsCompleteMenu or {}

function WordsCompleteMenu:OnDeactivate(next)
  GameApp:LevelFinished(true)
end
