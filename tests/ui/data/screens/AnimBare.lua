-- An animated screen without a scene: it hears only the mouse.
AnimBare = { log = {} }
function AnimBare:OnAnimationBegin(ani, name) table.insert(self.log, "begin " .. ani) end
function AnimBare:OnAnimationEnd(ani, name) table.insert(self.log, "end " .. ani .. " " .. name) end
