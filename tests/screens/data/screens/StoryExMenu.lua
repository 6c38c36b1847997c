StoryExMenu = StoryExMenu or {}
StoryExMenu.log = {}
function StoryExMenu:OnActivate() table.insert(self.log, "OnActivate") end
function StoryExMenu:OnDeactivate() table.insert(self.log, "OnDeactivate") end
function StoryExMenu:MouseDown() table.insert(self.log, "MouseDown") end
function StoryExMenu:OnStoryAnimationEnd(...) table.insert(self.log, "OnStoryAnimationEnd/" .. select("#", ...)) end
