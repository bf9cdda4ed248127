// The renderer lives here (OpenGL 3.3 core).
