ObjectiveMenu = ObjectiveMenu or {}
