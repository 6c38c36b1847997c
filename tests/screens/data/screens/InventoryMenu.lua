InventoryMenu = InventoryMenu or {}
