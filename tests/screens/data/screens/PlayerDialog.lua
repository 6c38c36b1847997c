-- Records the clicks the dialog passes on.
PlayerDialog = PlayerDialog or {}
PlayerDialog.log = {}

function PlayerDialog:ButtonEvent(button, event, arg)
  if event == 1 then table.insert(self.log, Widget.GetName(button)) end
end
