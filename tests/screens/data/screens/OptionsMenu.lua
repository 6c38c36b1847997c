-- Counts the slider and check-box events that reach the script (none should).
OptionsMenu = OptionsMenu or {}
OptionsMenu.told = 0

function OptionsMenu:SliderEvent(slider, event, arg) self.told = self.told + 1 end
function OptionsMenu:CheckboxEvent(box, checked) self.told = self.told + 1 end
