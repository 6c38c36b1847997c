Dialog = { activations = 0 }
function Dialog:OnActivate(prev, depth)
  self.activations = self.activations + 1
  -- Set before the picture of the fade is taken.
  Widget.SetAttribute(Widget.FindChild(self.Handle, "fillBack"), "FillColor", "0 255 0")
end
