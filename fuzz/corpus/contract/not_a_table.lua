KorvelSync = "\255text"
