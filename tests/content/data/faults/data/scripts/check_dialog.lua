-- A question whose text has a character the dialog's font lacks.
function CheckAsk()
  return SwitchOnDialog("YesNoDialog?text=IDS_CHECK_SNOW")
end
