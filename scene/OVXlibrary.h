#pragma once

// Start and end of the 3D scene library.

// Forgets the record of the current GL context, then sets the default GL
// state of the context current at the call (none at start-up, so only the
// reset takes effect): clear colour black, clear depth 1, depth test GL_LESS,
// depth test and back-face culling on. Called once by the application before
// any GL window exists.
void OVXinit();

// Deletes every registered GL-context record still there (their display
// lists are forgotten without GL calls, see OVXglLists), then every cached
// font and font face (OVXreleaseAllFonts). Called once by the application
// after every window is gone, without the render lock.
void OVXexit();
