#pragma once

// Start and end of the 3D scene library.

// Sets the default GL state of the context current at the call (none at
// start-up, so only the library's record of the current context is reset).
// Called once by the application before any GL window exists.
void OVXinit();

// Releases every cached font and every registered GL-context record. Called
// once by the application after every window is gone, without the render lock.
void OVXexit();
