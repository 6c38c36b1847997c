-- The jigsaw game screen: a pastime's screen (data/scripts/PastimeGame.lua).
PuzzleGame = PuzzleGame or {}
DoFile("data/scripts/PastimeGame.lua")
PastimeGameScreen(PuzzleGame)
