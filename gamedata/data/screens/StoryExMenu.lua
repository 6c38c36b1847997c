-- The ending story: when it ends (or is skipped) the player goes back to
-- the title (GameApp:EndingEnded).
StoryExMenu = StoryExMenu or {}

local BUTTON_PRESSED = 0
local BUTTON_CLICKED = 1
local KEY_ESCAPE = 27

function StoryExMenu:OnActivate(previous, depth)
  self.Ended = false
end

-- The scene's end, the skip button and Esc all lead here; only the first
-- of them counts.
function StoryExMenu:OnStoryAnimationEnd()
  if self.Ended then return end
  self.Ended = true
  GameApp:EndingEnded()
end

function StoryExMenu:ButtonEvent(button, event, arg)
  if event == BUTTON_PRESSED then PlaySound("SOUND_BTN_DOWN") end
  if event == BUTTON_CLICKED and Widget.GetName(button) == "btnSkip" then self:OnStoryAnimationEnd() end
end

function StoryExMenu:KeyDown(key)
  if key == KEY_ESCAPE then self:OnStoryAnimationEnd() end
end
