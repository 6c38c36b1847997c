-- The profile chooser's script: counts its activations and records the
-- keys and presses that reach the screen itself.
ProfileList = { Keys = "", Presses = 0 }

function ProfileList:OnActivate(previous, depth)
  self.Opened = (self.Opened or 0) + 1
end

function ProfileList:KeyDown(key)
  self.Keys = self.Keys .. key .. " "
end

function ProfileList:MouseDown(x, y, button, clicks)
  self.Presses = self.Presses + 1
  self.LastPress = x .. "," .. y
end
