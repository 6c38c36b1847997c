-- Main script of Tamberlow: run once at start-up; the program then calls
-- GameApp:Init, which chooses the first screen.

GameApp = GameApp or {}

-- Scene files of the animated screens ("ani" of their requests) lie here.
AnimationPath = "data/scenes/"

-- The first screen shown: the studio's logo, which goes on behind the
-- curtain to the loading screen (a click goes on at once); the loading
-- screen leads to the title. Other data may name a screen of its own.
GameApp.FirstMenu = GameApp.FirstMenu or "AnimateMenu?ani=logo.xml&menu=LoadingMenu"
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

-- The player's flags that the campaign keeps (Player:GetFlag/SetFlag; they
-- go into the profile). Flag 1 makes the map's town button glow.
GameApp.FLAG_TOWN_NEWS = 1     -- something new in the town: the map's town button glows
GameApp.FLAG_INTRO_SEEN = 2    -- the intro story has been shown to this player
GameApp.FLAG_ENDING_SEEN = 3   -- the campaign is done and its ending shown
GameApp.FLAG_TOWN_OPEN = 4     -- the town has been opened (after the first level won)

-- The last region: its objective met, the ending story plays.
GameApp.LastRegion = 2

-- Each region's objective, set when the hero enters the region (the first
-- region's when the map first shows): the goals are always those of the
-- region the hero stands in, the one the map checks.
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

-- The traders bring goods to the market when a region is first entered.
GameApp.Supplies = { [2] = "supply_summer" }

-- The hero has entered a region (he stands at its centre). One not done
-- yet shows its points, takes its objective (the first time he comes) and
-- greets him with a message; when that closes the map checks the region:
-- it shows goals new to him, or, when they are met already, the region is
-- done.
function GlobalMap:OnRegionStarted(region, visits, completed)
    if not completed then
        GlobalMap:EnableRegion(region, true)
        GameApp:ShowPoints(region)
        GameApp:SetObjective(region)
        GameApp:TellMap("IDS_REGION_ENTERED_" .. region)
    end
    local supply = GameApp.Supplies[region]
    if supply ~= nil and visits == 0 then Market:AddSupply(supply) end
end

-- A region's objective is met: the next region opens (its centre only: its
-- points and its objective come when the hero crosses over) and comes out
-- of its haze at once, so that the player sees the bank a message sends him
-- to; after the last one the ending story plays.
function GlobalMap:OnRegionStoped(region)
    if region >= GameApp.LastRegion then
        GameApp:PlayEnding()
    else
        GlobalMap:EnableRegion(region + 1, false)
        GameApp:ShowRegion(region + 1)
        GameApp:TellMap("IDS_REGION_DONE_" .. region)
    end
end

-- The map's widget of that name, or nil (a widget not found is a null
-- value, which has no name).
function GameApp:MapChild(name)
    if MapMenu == nil or MapMenu.Handle == nil then return nil end
    local map = Widget.FindChild(MapMenu.Handle, "imgMap")
    if map == nil or Widget.GetName(map) == nil then return nil end
    local widget = Widget.FindChild(map, name)
    if widget == nil or Widget.GetName(widget) == nil then return nil end
    return widget
end

-- A region just opened, shown at once on the map (which shows what the
-- regions hold each time it comes up): its haze "imgRegionHaze<nn>" lifts
-- and its centre "btnCenter<region>" shows.
function GameApp:ShowRegion(region)
    local haze = self:MapChild(string.format("imgRegionHaze%02d", region))
    if haze ~= nil then Widget.SetVisible(haze, false) end
    local centre = self:MapChild("btnCenter" .. region)
    if centre ~= nil then Widget.SetVisible(centre, true) end
end

-- The points of a region just opened, shown at once on the map:
-- "btnPoint<region>-1" and those numbered on from it.
function GameApp:ShowPoints(region)
    for point = 1, 99 do
        local widget = self:MapChild("btnPoint" .. region .. "-" .. point)
        if widget == nil then return end
        Widget.SetVisible(widget, true)
    end
end

-- A message over the map, which listens to it: when it closes the map goes
-- on with its check (for a region done: its completion, and the view moves
-- on to the next region).
function GameApp:TellMap(textId)
    local message = SwitchOnDialog("MessageDialog?text=" .. textId)
    if message ~= nil and MapMenu ~= nil and MapMenu.Handle ~= nil then
        Menu.SetListenerEx(message, MapMenu.Handle)
    end
end

-- The hero reached a point: its level is played on the screen of its game
-- type. A point whose game has no screen (or no level) sends the player
-- back to the map, where the hero walks back to the region's centre.
-- GameApp.Point names the point whose level is being played (nil while no
-- point's level is); GameApp.Skipped the last point that could not be played.
function GlobalMap:OnPointStarted(region, point, levelName, gameType, visits)
    -- A point of a region whose goals never came (a profile of an older
    -- version opened the east bank with its points): the hero is on that
    -- bank now, and the map checks its goals when he is back from the level.
    if not GlobalMap:IsRegionCompleted(region) then GameApp:SetObjective(region) end
    local started = { region = region, point = point, level = levelName, gameType = gameType,
                      reward = GameApp:PointReward(region, point, visits) }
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

-- What a point's level pays when it is won: the point's "Reward<n>" beside
-- the "LevelName<n>" played (the highest n up to the point's visits that
-- names a level), item counts written as the price table writes a bundle:
-- "i0=12 i7=10" is twelve timber and ten coins. A match-3 board pays its
-- resource and coins itself; a reward comes on top of them.
function GameApp:PointReward(region, point, visits)
    local map = MapMenu ~= nil and MapMenu.Handle ~= nil and Widget.FindChild(MapMenu.Handle, "imgMap") or nil
    local widget = map ~= nil and Widget.FindChild(map, "btnPoint" .. region .. "-" .. point) or nil
    local reward = {}
    if widget == nil then return reward end
    for n = visits, 0, -1 do
        if (Widget.GetUserAttr(widget, "LevelName" .. n) or "") ~= "" then
            local text = Widget.GetUserAttr(widget, "Reward" .. n) or ""
            for id, count in string.gmatch(text, "i(%d+)=(%d+)") do
                reward[tonumber(id)] = (reward[tonumber(id)] or 0) + tonumber(count)
            end
            break
        end
    end
    return reward
end

-- The player receives a reward.
function GameApp:PayReward(reward)
    for id, count in pairs(reward or {}) do Player:AddItem(id, count) end
end

-- A finished level returns to the map (result dialogs call this): a won
-- level pays its point's reward and counts a visit of its point, so its
-- next level comes up, and a day passes.
function GameApp:LevelFinished(won)
    local point = self.Point
    self.Point = nil
    if won and point ~= nil then
        self:PayReward(point.reward)
        GlobalMap:VisitPoint(point.region, point.point)
        self:OpenTown()
        Game:ChangeDay()
    end
    SwitchMenu("MapMenu")
end

-- The first level won opens the town (its button on the map glows until the
-- player has been there) and the traders bring the spring goods to its market.
function GameApp:OpenTown()
    if Player:GetFlag(self.FLAG_TOWN_OPEN) ~= 0 then return end
    Player:SetFlag(self.FLAG_TOWN_OPEN, 1)
    Player:SetFlag(self.FLAG_TOWN_NEWS, 1)
    Town:SetEnabled(true)
    Market:AddSupply("supply_spring")
end

-- ------------------------------------------------------------ the stories

-- The way to the map: a player who has not seen the intro story sees it
-- first.
function GameApp:ToTheMap()
    if Player:GetFlag(self.FLAG_INTRO_SEEN) == 0 then
        SwitchMenu("StoryMenu?ani=intro.xml&upload=1")
    else
        SwitchMenu("MapMenu")
    end
end

-- The intro has ended (or was skipped): the title's tune comes back and the
-- player goes on to the map.
function GameApp:IntroEnded()
    Player:SetFlag(self.FLAG_INTRO_SEEN, 1)
    self:ResumeTitleMusic()
    SwitchMenu("MapMenu")
end

-- The last region is done: the campaign is won and its ending story plays.
function GameApp:PlayEnding()
    Player:SetFlag(self.FLAG_ENDING_SEEN, 1)
    ProfileManager:SaveProfile()
    SwitchMenu("StoryExMenu?ani=ending.xml&upload=1")
end

-- After the ending the player is back on the title.
function GameApp:EndingEnded()
    self:ResumeTitleMusic()
    SwitchMenu("MainMenu", "AniCurtainMenu")
end

-- The stories fade the other songs out for their own; the first tune
-- comes back after them.
function GameApp:ResumeTitleMusic()
    if FadeInMusic ~= nil then FadeInMusic(0) end
end

-- ------------------------------------------------------------ the in-game menu

-- Whether a screen name is one of the game screens.
function GameApp:IsGameScreen(name)
    for _, screen in pairs(self.GameScreens) do
        if screen == name then return true end
    end
    return false
end

-- Where a level chosen outside the map goes back to when it is left.
GameApp.ChoiceScreens = { Mach3Game = "Mach3LevelsMenu", PuzzleGame = "PastimesMenu", BalanceGame = "PastimesMenu" }

-- A level left unfinished from the in-game menu: a point's level goes back
-- to the map (no visit, no day); one chosen on the river's boards or
-- pastimes goes back to that choice.
function GameApp:LeaveLevel(screen)
    if self.Point == nil and self.ChoiceScreens[screen] ~= nil then
        SwitchMenu(self.ChoiceScreens[screen])
    else
        self:LevelFinished(false)
    end
end

-- The in-game menu over the screen shown (the map's menu button, Esc on the
-- map or a game screen).
function GameApp:OpenInGameMenu()
    SwitchOnDialog("InGameMenu")
end
