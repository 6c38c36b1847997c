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

-- ---------------------------------------------------------------- campaign

-- The program makes these tables before this script runs; the script adds
-- its event functions to them.
GlobalMap = GlobalMap or {}

-- The picture of an item, by the resource id of its icon.
function GetItemImageId(item)
    return "IMAGE_ITEM_" .. tostring(item)
end

-- The game screens by the game types that the map's points name.
GameApp.GameScreens = GameApp.GameScreens or {
    [1] = "Mach3Game", [2] = "ISpyGame", [3] = "WordsGame", [4] = "PuzzleGame", [5] = "BalanceGame",
}

-- Each region's objective, set when the region is first entered.
GameApp.Objectives = {
    [1] = { text = "IDS_OBJECTIVE_WEST",
            items = { { id = "planks", text = "IDS_OBJ_PLANKS", bundle = "objective_planks" },
                      { id = "woodshop", text = "IDS_OBJ_WOODSHOP", building = 1, level = 1 } } },
    [2] = { text = "IDS_OBJECTIVE_EAST",
            items = { { id = "beams", text = "IDS_OBJ_BEAMS", bundle = "objective_beams" } } },
}

-- The objective of a region, once: a region whose objective is set keeps it.
function GameApp:SetObjective(region)
    local objective = self.Objectives[region]
    if objective == nil or Objective:GetText() == objective.text then return end
    Objective:Clear()
    Objective:SetText(objective.text)
    for _, item in ipairs(objective.items) do
        Objective:AddItem(item.id, item.text, item.bundle or "")
        if item.building ~= nil then Objective:AddItemBuilding(item.id, item.building, item.level) end
    end
end

-- Called by the map screen each time it is shown: a new player's first
-- region gets its objective before the map checks it.
function GameApp:PrepareRegion()
    if Objective:GetText() == "" then self:SetObjective(1) end
end

function GlobalMap:OnRegionStarted(region, visits, completed)
    if not completed then GameApp:SetObjective(region) end
end

function GlobalMap:OnRegionStoped(region)
    GlobalMap:EnableRegion(region + 1, true)
end

-- The hero reached a point: its level is played on the screen of its game
-- type. A point whose game has no screen (or no level) sends the player
-- back to the map, where the hero walks back to the region's centre.
-- GameApp.Point names the point whose level is being played (nil while no
-- point's level is); GameApp.Skipped the last point that could not be played.
function GlobalMap:OnPointStarted(region, point, levelName, gameType, visits)
    local started = { region = region, point = point, level = levelName, gameType = gameType }
    local screen = GameApp.GameScreens[gameType]
    if screen ~= nil and levelName ~= "" and FileExists("data/screens/" .. screen .. ".xml") then
        GameApp.Point = started
        Game:SetLevelName(levelName)
        SwitchMenu(screen)
    else
        GameApp.Point = nil
        GameApp.Skipped = started
        Trace("No game for point " .. region .. "-" .. point .. " (game type " .. gameType .. ")")
        SwitchMenu("MapMenu")
    end
end

-- A finished level returns to the map (result dialogs call this): a won
-- level counts a visit of its point, so its next level comes up, and a day
-- passes.
function GameApp:LevelFinished(won)
    local point = self.Point
    self.Point = nil
    if won and point ~= nil then
        GlobalMap:VisitPoint(point.region, point.point)
        Game:ChangeDay()
    end
    SwitchMenu("MapMenu")
end
