LoadingMenu = LoadingMenu or {}
LoadingMenu.log = {}
function LoadingMenu:OnActivate() table.insert(self.log, "OnActivate") end
function LoadingMenu:LoadCompleteEvent(...) table.insert(self.log, "LoadCompleteEvent/" .. select("#", ...)) end
function LoadingMenu:ButtonEvent(button, event)
  if event == 1 then table.insert(self.log, "Click:" .. Widget.GetName(button)) end
end
