TutorialDialog = TutorialDialog or {}
TutorialDialog.log = {}
-- The dialog's own path, not the global one.
TutorialDialog.AnimationPath = "data/scenes/"
function TutorialDialog:OnActivate() table.insert(self.log, "OnActivate") end
function TutorialDialog:OnDeactivate() table.insert(self.log, "OnDeactivate") end
