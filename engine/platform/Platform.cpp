// The SDL2 window and the headless platform live here.
