// What the process sets up before its QApplication exists so that the engine's picture can
// draw: the GL integration and the default surface format.
#pragma once

namespace vexa {

// Call before constructing the QApplication. Leaves choices the user made in the
// environment as they are.
void prepareEngineSurfaces();

}  // namespace vexa
