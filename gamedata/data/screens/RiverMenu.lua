-- The river screen: back to the title behind the theatre curtain, or on to
-- the world map (by way of the intro story the first time a player goes).
-- Each time it is shown it tells how the campaign stands: the mill silent
-- while the west bank waits for its planks and woodshop, the village at work
-- across the river once the west bank is done, and the mill turning again
-- (the picture of the mill at work) once the ending has been seen.
RiverMenu = RiverMenu or {}

RiverMenu.Texts = { silent = "IDS_RIVER_TEXT", east = "IDS_RIVER_TEXT_EAST", done = "IDS_RIVER_TEXT_DONE" }

function RiverMenu:OnActivate(previous, depth)
  self.From = Widget.GetUserAttr(self.Handle, "from")
  self:ShowTheCampaign()
end

-- "silent", "east" or "done": how far the current player's campaign is.
function RiverMenu:CampaignStage()
  if Player:GetFlag(GameApp.FLAG_ENDING_SEEN) ~= 0 then return "done" end
  if GlobalMap:IsRegionCompleted(1) then return "east" end
  return "silent"
end

function RiverMenu:ShowTheCampaign()
  self.Stage = self:CampaignStage()
  local working = self.Stage == "done"
  Widget.SetVisible(Widget.FindChild(self.Handle, "imgSilent"), not working)
  Widget.SetVisible(Widget.FindChild(self.Handle, "imgWorking"), working)
  StaticWidget.SetTextEx(Widget.FindChild(self.Handle, "sttText"), self.Texts[self.Stage])
end

function RiverMenu:ButtonEvent(button, event, arg)
  if event == 1 and Widget.GetName(button) == "btnBack" then
    SwitchMenu("MainMenu", "AniCurtainMenu")
  elseif event == 1 and Widget.GetName(button) == "btnMap" then
    GameApp:ToTheMap()
  elseif event == 1 and Widget.GetName(button) == "btnPastimes" then
    SwitchMenu("PastimesMenu")
  elseif event == 1 and Widget.GetName(button) == "btnBoards" then
    SwitchMenu("Mach3LevelsMenu")
  end
end
