// the window
