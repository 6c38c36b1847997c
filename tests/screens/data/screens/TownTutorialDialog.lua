-- No path of its own: the global one does not count.
TownTutorialDialog = TownTutorialDialog or {}
TownTutorialDialog.log = {}
function TownTutorialDialog:OnActivate() table.insert(self.log, "OnActivate") end
