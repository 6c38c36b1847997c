-- The balance game screen: a pastime's screen (data/scripts/PastimeGame.lua).
BalanceGame = BalanceGame or {}
DoFile("data/scripts/PastimeGame.lua")
PastimeGameScreen(BalanceGame)
