-- Records the button events the dialog passes on, with the answer it stored.
YesNoDialog = YesNoDialog or {}
YesNoDialog.log = {}

function YesNoDialog:ButtonEvent(button, event, arg)
  if event == 1 then
    table.insert(self.log, Widget.GetName(button) .. "=" .. tostring(self.Result))
  end
end
