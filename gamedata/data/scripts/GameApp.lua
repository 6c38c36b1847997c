-- Main script of Tamberlow: run once at start-up; the program then calls
-- GameApp:Init, which chooses the first screen.

GameApp = GameApp or {}

-- Scene files of the animated screens ("ani" of their requests) lie here.
AnimationPath = "data/scenes/"

-- The first screen shown; later data replaces it with its own choice.
GameApp.FirstMenu = GameApp.FirstMenu or "MainMenu"
GameApp.InitCount = 0

function GameApp:Init()
    self.InitCount = self.InitCount + 1
    self.Initialized = true
    Trace("GameApp.Init")
    -- The theatre curtain (AniCurtainMenu) finds its panels in this group.
    if LoadResourceGroup ~= nil then
        LoadResourceGroup("Curtain")
    end
    -- The first tune fades in under the title screen.
    if LoadMusic ~= nil then
        LoadMusic(0, "data/music/music1.ogg")
        FadeInMusic(0)
    end
    -- The program shows no screen by itself: ask for the first one.
    if ActivateMenu ~= nil then
        ActivateMenu(self.FirstMenu)
    end
end

-- Closing the main window is allowed from every screen.
function GameApp:CloseRequest(topScreen)
    return true
end

function GameApp:PreTerminate()
    self.Terminated = true
end
