-- Runs whatever the test put in OpenerAction when it is shown.
Opener = {}
function Opener:OnActivate(prev, depth)
  if OpenerAction then OpenerAction() end
end
