-- Records what the map screen passes on: the world map's events and the
-- screen's button events.
MapMenu = MapMenu or {}
MapMenu.log = {}
GlobalMap = GlobalMap or {}
GlobalMap.log = {}

function MapMenu:ButtonEvent(button, event, arg)
  table.insert(self.log, Widget.GetName(button) .. ":" .. event)
end

function GlobalMap:OnPointStarted(region, point, level, gameType, visits)
  table.insert(self.log, string.format("point %d-%d %s %d %d", region, point, level, gameType, visits))
end

function GlobalMap:OnRegionStarted(region, visits, completed)
  table.insert(self.log, string.format("region %d %d %s", region, visits, tostring(completed)))
end

function GlobalMap:OnRegionStoped(region)
  table.insert(self.log, string.format("stopped %d", region))
end
