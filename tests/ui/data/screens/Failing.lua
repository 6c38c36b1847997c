Failing = {}
function Failing:OnActivate() error("activate fails") end
function Failing:OnDeactivate() error("deactivate fails") end
function Failing:ButtonEvent() error("button fails") end
