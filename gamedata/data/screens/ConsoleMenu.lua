-- The script console runs its lines itself; nothing more to do here.
ConsoleMenu = ConsoleMenu or {}
