-- The quantity dialog closes itself through its buttons (the program's).
ItemNumberMenu = ItemNumberMenu or {}
