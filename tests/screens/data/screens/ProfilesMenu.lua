-- Records the clicks that reach the script.
ProfilesMenu = ProfilesMenu or {}
ProfilesMenu.log = {}

function ProfilesMenu:ButtonEvent(button, event, arg)
  if event == 1 then table.insert(self.log, Widget.GetName(button)) end
end
