-- Records the check box and slider events the screen passes on.
Kinds = { log = {} }
function Kinds:CheckboxEvent(box, checked) table.insert(self.log, "checkbox " .. Widget.GetName(box) .. " " .. checked) end
function Kinds:SliderEvent(slider, event, arg) table.insert(self.log, "slider " .. Widget.GetName(slider) .. " " .. event .. " " .. arg) end
