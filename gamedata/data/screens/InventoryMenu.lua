-- The inventory dialog: the close button puts it away.
InventoryMenu = InventoryMenu or {}

function InventoryMenu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event == 1 and Widget.GetName(button) == "btnClose" then SwitchOffDialog(self.Handle) end
end
