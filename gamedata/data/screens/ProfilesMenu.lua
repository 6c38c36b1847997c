-- The players: the screen lists them and does what the dialogs opened here
-- answer (it listens to them); the script opens the dialogs and closes the
-- list.
ProfilesMenu = ProfilesMenu or {}

local function Ask(self, request)
  local dialog = SwitchOnDialog(request)
  if dialog then Menu.SetListenerEx(dialog, self.Handle) end
end

function ProfilesMenu:ButtonEvent(button, event, arg)
  if event == 0 then PlaySound("SOUND_BTN_DOWN") end
  if event ~= 1 then return end
  local name = Widget.GetName(button)
  if name == "OkButton" or name == "CancelButton" then
    SwitchOffDialog(self.Handle)
  elseif name == "DelButton" then
    Ask(self, "YesNoDialog?text=IDS_PROFILES_DELETE_QUESTION")
  elseif name == "NewButton" then
    Ask(self, "EditTextDialog?title=IDS_PROFILES_NEW_TITLE&text=IDS_PLAYER_DEFAULT")
  end
end
