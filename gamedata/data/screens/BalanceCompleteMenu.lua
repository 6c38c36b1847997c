-- The balance result dialog: once closed, the player is back among the pastimes.
BalanceCompleteMenu = BalanceCompleteMenu or {}

function BalanceCompleteMenu:OnDeactivate(next)
  SwitchMenu("PastimesMenu")
end
