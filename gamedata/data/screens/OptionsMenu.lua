-- The options dialog: its check boxes and sliders report here, and the
-- close button puts it away. The script keeps what the player changed:
-- each check box's state under its name, and how often each slider moved.
OptionsMenu = OptionsMenu or {}

local BUTTON_PRESSED = 0
local BUTTON_CLICKED = 1

function OptionsMenu:OnActivate(previous, depth)
  self.Opened = (self.Opened or 0) + 1
end

function OptionsMenu:CheckboxEvent(box, checked)
  PlaySound("SOUND_BTN_DOWN")
  self[Widget.GetName(box)] = checked
end

function OptionsMenu:SliderEvent(slider, event, arg)
  local key = Widget.GetName(slider) .. "Moves"
  self[key] = (self[key] or 0) + 1
end

function OptionsMenu:ButtonEvent(button, event, arg)
  if event == BUTTON_PRESSED then PlaySound("SOUND_BTN_DOWN") end
  if event == BUTTON_CLICKED and Widget.GetName(button) == "btnClose" then
    SwitchOffDialog(self.Handle)
  end
end
