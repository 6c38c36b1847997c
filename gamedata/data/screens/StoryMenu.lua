-- The intro story: when it ends (or is skipped) the new player goes on to
-- the map (GameApp:IntroEnded).
StoryMenu = StoryMenu or {}

local BUTTON_PRESSED = 0
local BUTTON_CLICKED = 1
local KEY_ESCAPE = 27

function StoryMenu:OnActivate(previous, depth)
  self.Ended = false
end

-- The scene's end, the skip button and Esc all lead here; only the first
-- of them counts.
function StoryMenu:OnStoryAnimationEnd()
  if self.Ended then return end
  self.Ended = true
  GameApp:IntroEnded()
end

function StoryMenu:ButtonEvent(button, event, arg)
  if event == BUTTON_PRESSED then PlaySound("SOUND_BTN_DOWN") end
  if event == BUTTON_CLICKED and Widget.GetName(button) == "btnSkip" then self:OnStoryAnimationEnd() end
end

function StoryMenu:KeyDown(key)
  if key == KEY_ESCAPE then self:OnStoryAnimationEnd() end
end
