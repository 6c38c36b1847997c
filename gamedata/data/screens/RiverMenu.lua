-- The river screen: back to the title behind the theatre curtain, or on to
-- the world map (by way of the intro story the first time a player goes).
RiverMenu = RiverMenu or {}

function RiverMenu:OnActivate(previous, depth)
  self.From = Widget.GetUserAttr(self.Handle, "from")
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
