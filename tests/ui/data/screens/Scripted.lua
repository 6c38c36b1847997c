-- Records every hook the screen calls.
Scripted = { log = {} }
function Scripted:Log(text) table.insert(self.log, text) end
function Scripted:OnActivate(prev, depth)
  self:Log("activate " .. tostring(IsNull(prev)) .. " " .. depth)
  Widget.SetAttribute(Widget.FindChild(self.Handle, "fillMark"), "FillColor", "255 0 0")
end
function Scripted:OnDeactivate(nxt) self:Log("deactivate " .. tostring(IsNull(nxt))) end
function Scripted:ButtonEvent(btn, event, arg) self:Log("button " .. Widget.GetName(btn) .. " " .. event .. " " .. arg) end
function Scripted:KeyDown(key) self:Log("keydown " .. key) end
function Scripted:KeyUp(key) self:Log("keyup " .. key) end
function Scripted:MouseDown(x, y, b, c) self:Log("mousedown " .. x .. "," .. y .. " " .. b .. " " .. c) end
function Scripted:MouseUp(x, y, b, c) error("mouse up fails") end
