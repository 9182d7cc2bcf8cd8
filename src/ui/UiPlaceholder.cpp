namespace { int uiPlaceholder = 0; }
