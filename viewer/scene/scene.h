// The scene: the view's state (the camera, the overlays' switches, the
// movie being captured) and its drawing, which the window and headless runs
// share. Not installed: exercises see the part of it that viewer.h declares.
//
// World coordinates: the field fills the rectangle (0, 0) to (W, H) whose
// longer side is 1, cell (0, 0) at the bottom left, y upward.
#ifndef SCENE_H
#define SCENE_H

#include "QUICKTIME_MOVIE.h"
#include "viewer.h"

#include <string>

extern int xScreenRes, yScreenRes;
// The window's size in pixels as GLUT last reported it (the reshape
// callback), the creation size until then. Unlike xScreenRes and yScreenRes
// it follows the window; asking the window system instead costs a round
// trip to the X server on every frame.
extern int windowWidth, windowHeight;
extern std::string windowLabel;
extern VEC3F eyeCenter;
extern float zoom;
extern bool drawingGrid;
extern bool drawingValues;
extern bool captureMovie;
extern QUICKTIME_MOVIE movie;

// --- Plain logic, no GL -------------------------------------------------------

// GLUT's mouse codes, repeated so that the input logic needs no GLUT header
// (window/windowCallbacks.cpp checks that they match).
enum MouseCode {
  MOUSE_LEFT_BUTTON = 0,
  MOUSE_MIDDLE_BUTTON = 1,
  MOUSE_RIGHT_BUTTON = 2,
  MOUSE_DOWN = 0,
  MOUSE_UP = 1,
  MOUSE_ACTIVE_SHIFT = 1,
};

// Width W and height H of the field's rectangle in world units, from xRes
// and yRes: the longer side is 1.
float worldWidth();
float worldHeight();

// Maps the window position (x, y), GLUT's pixels with y downward, to the
// cell under it and stores that cell in xField, yField. Every position maps
// to a cell inside the field: outside the picture, to the edge cell.
void refreshMouseFieldIndex(int x, int y);

// Maps the window position (x, y) to the cell under it, as
// refreshMouseFieldIndex does, without storing it.
void cellUnderPointer(int x, int y, int& cellX, int& cellY);

// Whether the center of the window's pixel (x, y) lies on the picture.
bool pixelOverPicture(int x, int y);

// The readout of the cell (xField, yField), e.g.
// "(12, 34) = (1.000000 0.000000 0.500000)"; in the scalar view, its value
// (scalarReadoutText).
std::string cellReadoutText();

// True when (xField, yField) is a cell of `field` (and, in the scalar view,
// of the field shown).
bool mouseCellIsValid();

// In the scalar view, colorizes the values into `field` and copies its size
// into xRes and yRes; otherwise does nothing. Called before each upload.
void colorizeShownField();
// The scalar view's readout of the cell (xField, yField): "(12, 34) = 0.5".
std::string scalarReadoutText();
// The colormap of the scalar view.
COLORMAP shownScalarColormap();
// The range that AUTOMATIC or SYMMETRIC gives `values`: its smallest to its
// largest finite value (0 to 1 when none is finite), or -m to m for the
// largest finite magnitude m (-1 to 1 when that is 0).
void automaticRange(const FIELD_2D& values, SCALAR_RANGE range, float& low, float& high);

// The colorbar's geometry, in window pixels from the bottom-left corner:
// the dark box, the bar, and the bottom-left corners of the labels (the
// high value above the bar, the low one below it).
struct COLORBAR_LAYOUT {
  int boxLeft, boxBottom, boxRight, boxTop;
  int barLeft, barBottom, barRight, barTop;
  int lowTextX, lowTextY, highTextX, highTextY;
};
constexpr int colorbarBarHeight = 512;
constexpr int colorbarTextScale = 3;
COLORBAR_LAYOUT colorbarLayout(const std::string& lowLabel, const std::string& highLabel);
// A range end as the colorbar writes it: "%.4g" ("0.02", "-1.5e+04").
std::string colorbarLabel(float value);

// --- GL -------------------------------------------------------------------------

// Uploads `f` into the current 2D texture (the context's default one unless
// other code binds another) and enables texturing. The texture is specified
// anew only when its size or format differs from the field's; a field without
// cells, or too large for GL, leaves it as it was.
void updateTexture(const COLOR_FIELD_2D& f);

// Draws the scene into the current context: camera, field quad and the
// overlays that are on (grid, readout). The movie's frame grab is the
// caller's (captureDrawnFrame, scriptedRun.h), after this.
void drawScene();
// drawScene in its parts: the overlays of this pass collected
// (collectOverlays), then drawCollectedScene draws the field's picture
// (drawFieldPicture: the camera, the clear and the field's quad with the
// current texture) and what goes over it.
void drawCollectedScene();
void drawFieldPicture();
// Whether drawCollectedScene would draw the field's picture with nothing
// over it but, when colorbarShown(), the colorbar (no grid, overlay or
// readout), once this pass's overlays are collected. Whatever
// drawCollectedScene draws over the field is asked here too.
bool sceneIsFieldAndColorbar();
// Whether drawColorbar draws the colorbar: an opaque box whose pixels
// depend on nothing else in the picture.
bool colorbarShown();

// Draws the cell grid over the picture, in the background's gray.
void drawGrid();

// Draws `text` in red at the current raster position (Times Roman 24).
void printGlString(std::string text);

// Places the readout near the window's bottom-left corner and, while
// drawingValues is set, draws it.
void drawCellReadout();

// In the scalar view, while drawingColorbar is set, draws the colorbar of
// the range last uploaded over the window's left edge; the matrices are
// left as they were.
void drawColorbar();

// The viewport (the whole xScreenRes by yScreenRes picture) and the
// background of the current context: the window's or the headless one's.
void setViewerDrawingState();

// While one exists, GL draws in window pixels: one unit a pixel, the origin
// at the window's bottom-left corner (whole numbers fall on pixel edges, the
// same in the window and headless). Both matrices are restored after.
class WINDOW_PIXEL_SPACE {
public:
  WINDOW_PIXEL_SPACE();
  ~WINDOW_PIXEL_SPACE();
  WINDOW_PIXEL_SPACE(const WINDOW_PIXEL_SPACE&) = delete;
  WINDOW_PIXEL_SPACE& operator=(const WINDOW_PIXEL_SPACE&) = delete;
};

#endif
