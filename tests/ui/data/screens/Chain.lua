-- A dialog that opens the dialog named in ChainNext as it closes.
Chain = {}
function Chain:OnDeactivate(nxt)
  if ChainNext then
    local name = ChainNext
    ChainNext = nil
    ChainOpened = SwitchOnDialog(name)
  end
end
