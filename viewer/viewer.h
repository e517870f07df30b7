// The viewer: one GLUT window that shows the global color field `field` as a
// texture, with pan, zoom, a cell grid, a readout of the cell under the
// pointer, painting and single-key commands.
//
// All viewer state is global so that exercise code can reach it: change
// `field` (and keep `xRes`/`yRes` equal to its size) and the next idle cycle
// shows it. World coordinates: the field fills the rectangle (0, 0) to
// (W, H) whose longer side is 1, cell (0, 0) at the bottom left, y upward.
#ifndef VIEWER_H
#define VIEWER_H

#include "COLOR_FIELD_2D.h"
#include "QUICKTIME_MOVIE.h"
#include "VEC3F.h"

#include <random>
#include <string>

extern int xRes, yRes;
extern int xScreenRes, yScreenRes;
extern COLOR_FIELD_2D field;
extern std::string windowLabel;
extern VEC3F eyeCenter;
extern float zoom;
extern bool drawingGrid;
extern bool drawingValues;
extern bool captureMovie;
extern bool animate;
extern int xField, yField;
extern int xMouse, yMouse;
extern int mouseButton, mouseState, mouseModifiers;
extern QUICKTIME_MOVIE movie;
extern std::mt19937 twister;

// --- Plain logic of the view, no GL ---------------------------------------

// Width W and height H of the field's rectangle in world units, from xRes
// and yRes: the longer side is 1.
float worldWidth();
float worldHeight();

// Centers eyeCenter on a non-square field (done once, at start-up).
void centerCameraOnField();

// --- GL and GLUT ------------------------------------------------------------

// Uploads `f` into the context's default 2D texture and enables texturing.
void updateTexture(const COLOR_FIELD_2D& f);

// The display pass up to, and not including, the buffer swap: camera, field
// quad, overlays and, while capturing, the frame grab.
void drawScene();

void glutDisplay();
void glutIdle();
int glvuWindow();

// Hooks for exercise code; a program that links the viewer library supplies
// them.
void runOnce();
void runEverytime();

#endif
