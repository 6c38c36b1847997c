-- The puzzle result dialog: once closed, the player is back among the pastimes.
PuzzleCompleteMenu = PuzzleCompleteMenu or {}

function PuzzleCompleteMenu:OnDeactivate(next)
  SwitchMenu("PastimesMenu")
end
