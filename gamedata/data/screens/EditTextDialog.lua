-- A name to type: the title comes with the request; OK and Cancel answer
-- (the dialog keeps the answer for the screen that listens) and close it.
EditTextDialog = EditTextDialog or {}

function EditTextDialog:OnActivate(previous, depth)
  StaticWidget.SetTextEx(Widget.FindChild(self.Handle, "sttTitle"), Widget.GetUserAttr(self.Handle, "title"))
end

function EditTextDialog:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event ~= 1 then return end
  local name = Widget.GetName(button)
  if name == "OkButton" or name == "CancelButton" then SwitchOffDialog(self.Handle) end
end
