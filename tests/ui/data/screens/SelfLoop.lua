-- A screen whose script asks for itself while it is being built.
SelfLoopResult = ActivateMenu("SelfLoop")
SelfLoop = {}
