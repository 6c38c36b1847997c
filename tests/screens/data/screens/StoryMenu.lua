StoryMenu = StoryMenu or {}
StoryMenu.log = {}
function StoryMenu:OnActivate() table.insert(self.log, "OnActivate") end
function StoryMenu:OnDeactivate() table.insert(self.log, "OnDeactivate") end
function StoryMenu:MouseDown() table.insert(self.log, "MouseDown") end
function StoryMenu:OnStoryAnimationEnd(...) table.insert(self.log, "OnStoryAnimationEnd/" .. select("#", ...)) end
