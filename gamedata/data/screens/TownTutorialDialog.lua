-- The town's tutorial: plays data/scenes/<ani> and closes on its button.
TownTutorialDialog = TownTutorialDialog or {}
TownTutorialDialog.AnimationPath = "data/scenes/"

function TownTutorialDialog:ButtonEvent(button, event, arg)
  if event == 1 and Widget.GetName(button) == "OkButton" then SwitchOffDialog(self.Handle) end
end
