-- Records the animated screen's hooks.
Anim = { log = {} }
function Anim:Log(text) table.insert(self.log, text) end
function Anim:OnActivate(prev, depth) self:Log("activate") end
function Anim:OnDeactivate(nxt) self:Log("deactivate") end
function Anim:OnAnimationBegin(ani, name) self:Log("begin " .. ani .. " " .. name) end
function Anim:OnAnimationEnd(ani, name) self:Log("end " .. ani .. " " .. name) end
function Anim:MouseDown(x, y, b, c) self:Log("mousedown") end
