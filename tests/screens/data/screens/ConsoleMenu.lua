ConsoleMenu = ConsoleMenu or {}
