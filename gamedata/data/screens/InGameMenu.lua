-- The in-game menu: opened by the map's menu button and by Esc on a game
-- screen, over the screen it pauses. Resume and Esc close it; the options
-- and the help page open over it; "leave the level" (shown over a game only)
-- abandons the level for the map (or for the boards or pastimes it was
-- chosen from), "to the title" ends the level too. Those two act once the
-- menu is closed.
InGameMenu = InGameMenu or {}

local BUTTON_PRESSED = 0
local BUTTON_CLICKED = 1
local KEY_ESCAPE = 27

-- Over a game the menu is laid out as its description says; over the map,
-- without "leave the level", the panel is one button (50 pixels) shorter,
-- "to the title" moves up into the place of the button left out and the
-- panel stays centred on the screen.
local LAYOUT = {
  game = { position = "250 130", size = "300 340", title = "50 260" },
  map = { position = "250 155", size = "300 290", title = "50 210" },
}

function InGameMenu:OnActivate(previous, depth)
  self.Next = nil
  self.Below = previous ~= nil and Widget.GetName(previous) or ""
  self.OverGame = GameApp:IsGameScreen(self.Below)
  local layout = self.OverGame and LAYOUT.game or LAYOUT.map
  Widget.SetAttribute(self.Handle, "Position", layout.position)
  Widget.SetAttribute(self.Handle, "Size", layout.size)
  Widget.SetAttribute(Widget.FindChild(self.Handle, "imgFrame"), "Size", layout.size)
  Widget.SetAttribute(Widget.FindChild(self.Handle, "btnTitle"), "Position", layout.title)
  Widget.SetVisible(Widget.FindChild(self.Handle, "btnLeave"), self.OverGame)
end

function InGameMenu:ButtonEvent(button, event, arg)
  if event == BUTTON_PRESSED then PlaySound("SOUND_BTN_DOWN") end
  if event ~= BUTTON_CLICKED then return end
  local name = Widget.GetName(button)
  if name == "btnResume" then
    SwitchOffDialog(self.Handle)
  elseif name == "btnOptions" then
    SwitchOnDialog("OptionsMenu")
  elseif name == "btnHelp" then
    SwitchOnDialog("HelpDialog")
  elseif name == "btnLeave" then
    self.Next = "leave"
    SwitchOffDialog(self.Handle)
  elseif name == "btnTitle" then
    self.Next = "title"
    SwitchOffDialog(self.Handle)
  end
end

function InGameMenu:KeyDown(key)
  if key == KEY_ESCAPE then SwitchOffDialog(self.Handle) end
end

function InGameMenu:OnDeactivate(next)
  local step = self.Next
  self.Next = nil
  if step == "leave" then
    GameApp:LeaveLevel(self.Below)
  elseif step == "title" then
    GameApp.Point = nil
    SwitchMenu("MainMenu", "AniCurtainMenu")
  end
end
