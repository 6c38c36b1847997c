-- Records what the dialogs it listens to tell it.
InGameMenu = InGameMenu or {}
InGameMenu.log = {}

function InGameMenu:MenuEvent(menu, event, a1, a2)
  table.insert(self.log, Widget.GetName(menu) .. " " .. event .. " " .. a1 .. " " .. a2)
end
