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
#include <vector>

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

// GLUT's mouse codes, repeated so that the input logic needs no GLUT header
// (viewerCallbacks.cpp checks that they match).
enum MouseCode {
  MOUSE_LEFT_BUTTON = 0,
  MOUSE_MIDDLE_BUTTON = 1,
  MOUSE_RIGHT_BUTTON = 2,
  MOUSE_DOWN = 0,
  MOUSE_UP = 1,
  MOUSE_ACTIVE_SHIFT = 1,
};

// Maps the window position (x, y), GLUT's pixels with y downward, to the
// cell under it and stores that cell in xField, yField. Every position maps
// to a cell inside the field: outside the picture, to the edge cell.
void refreshMouseFieldIndex(int x, int y);

// Sets the red component of cell (xField, yField) to 1.
void paintMouseCell();

// A button press or release, with GLUT's modifier bits of that moment.
// A left press with shift paints; every other event records the position
// that the next pan or zoom step is measured from.
void mouseButtonEvent(int button, int state, int modifiers, int x, int y);

// The pointer moved with a button held: paints, pans or zooms according to
// the last button event.
void mouseDragEvent(int x, int y);

// The readout of the cell (xField, yField), e.g.
// "(12, 34) = (1.000000 0.000000 0.500000)".
std::string cellReadoutText();

// True when (xField, yField) is a cell of `field`.
bool mouseCellIsValid();

// The command of one key; keys without a command do nothing.
void keyboardCommand(unsigned char key);

// Writes the help banner to standard output.
void printCommands();

// The name under which key 'w' writes the field at the given time:
// "output_<seconds>.png".
std::string outputPictureName(long long secondsSinceEpoch);

// Key 'm': starts a capture, or writes "movie.mov" and empties the movie.
void toggleMovieCapture();

// Key 'r': reads "input.png" into the field and takes over its size. A
// picture that cannot be read is reported and changes nothing: the viewer
// goes on with its field, its size and its camera.
void readInputPicture();

// Key 'w': writes the field to output_<current seconds>.png.
void writeOutputPicture();

// --- GL and GLUT ------------------------------------------------------------

// Uploads `f` into the current 2D texture (the context's default one unless
// other code binds another) and enables texturing. The texture is specified
// anew only when its size or format differs from the field's; a field without
// cells, or too large for GL, leaves it as it was.
void updateTexture(const COLOR_FIELD_2D& f);

// The display pass up to, and not including, the buffer swap: camera, field
// quad, overlays and, while capturing, the frame grab on the passes that
// captureSchedule picks (scriptedRun.h): one per K steps while time runs,
// 30 a second of wall time while it is stopped.
void drawScene();

// Draws the cell grid over the picture, in the background's gray.
void drawGrid();

// Draws `text` in red at the current raster position (Times Roman 24).
void printGlString(std::string text);

// Places the readout near the window's bottom-left corner and, while
// drawingValues is set, draws it.
void drawCellReadout();

void glutDisplay();
void glutIdle();
// Opens the viewer's window (after glutInit) and makes its context current,
// with the viewport and background set; no callbacks are registered.
void openViewerWindow();
// The viewport (the whole xScreenRes by yScreenRes picture) and the
// background of the current context: the window's or the headless one's.
void setViewerDrawingState();
// Opens the window, registers the callbacks and runs GLUT's main loop, which
// does not return.
int glvuWindow();

// The GLUT input callbacks: each takes what GLUT hands over and calls the
// plain functions above.
void glutKeyboard(unsigned char key, int x, int y);
void glutSpecial(int key, int x, int y);
void glutMouseClick(int button, int state, int x, int y);
void glutMouseMotion(int x, int y);
void glutPassiveMouseMotion(int x, int y);

// --- Exercise code ------------------------------------------------------------
//
// An exercise is a program that defines the two hooks below and links the
// viewer library, which brings main(): in CMake, one line,
//   add_field_viewer_exercise(heat heat.cpp)
// (FieldViewer::viewer and FieldViewer::linalg are linked for you). The
// library's own hooks are empty weak definitions (runHooks.cpp), so an
// exercise may leave either out; the plain field_viewer uses them.
//
//   runOnce()       runs once, after the window and its GL context exist and
//                   the callbacks are registered, before the first frame is
//                   drawn. Set up the field and your own state here. A
//                   headless run (--headless, see runOptions.h) calls it
//                   once its offscreen GL context exists, with no window:
//                   no GLUT call may be made there.
//   runEverytime()  runs at the start of every idle cycle while `animate` is
//                   set (key 'a' toggles it; it starts false, and runOnce may
//                   set it), before the field is uploaded: each call is one
//                   step, shown at the next display, and one movie frame
//                   while a capture runs. It is never called while `animate`
//                   is clear.
//
// Both run on the one GLUT thread, between the viewer's own callbacks, so
// they may read and write every global above without locking. What an
// exercise usually touches:
//   field       the picture: 0 to 1 per component, shown black to full
//               intensity. The user's painting sets a cell's red to 1, and
//               key 'r' replaces the whole field (and its size).
//   xRes, yRes  must equal field.xRes() and field.yRes(): after resizing the
//               field, copy its size into them (and call
//               centerCameraOnField() if it is not square).
//   animate     whether time runs.
//   twister     the viewer's random generator (MT19937, seed 123456).
//   the toolkit FIELD_2D for scalar quantities, colorize() (colormap.h) to
//               show them in `field`, VECTOR and MATRIX, the file writers.
// and `exerciseArguments`, below. Fatal ends go through endProgram
// (programEnd.h).
void runOnce();
void runEverytime();

// One step of the exercise: runEverytime() once, counted in stepsTaken. The
// idle loop takes one per cycle while `animate` is set; code that steps while
// time is stopped (a key of the exercise's, a button) calls it too, so that
// every step is counted the same way.
void takeStep();
extern long long stepsTaken;

// Runs before any window opens, once exerciseArguments is set; an exercise
// that refuses its arguments prints its usage on stderr and calls
// endProgram(2). Empty unless the exercise defines it.
void runArguments();

// The command-line arguments that GLUT did not take for itself (-display,
// -geometry, ...), without the program's name; set by main before the window
// opens.
extern std::vector<std::string> exerciseArguments;

#endif
