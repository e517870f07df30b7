// The window: GLUT's front end of the scene, with the mouse and key
// commands. The input logic (windowInput.cpp, windowFileCommands.cpp) is
// plain functions of the globals, driven by the thin GLUT callbacks
// (windowCallbacks.cpp) and tested without a window. Not installed.
#ifndef WINDOW_H
#define WINDOW_H

#include "scene.h"

#include <string>
#include <utility>
#include <vector>

// The last mouse button event and the position that the next pan or zoom
// step is measured from.
extern int xMouse, yMouse;
extern int mouseButton, mouseState, mouseModifiers;

// --- Plain logic, no GL or GLUT ---------------------------------------------------

// Sets the red component of cell (xField, yField) to 1.
void paintMouseCell();

// A button press or release, with GLUT's modifier bits of that moment.
// A left press with shift paints: the cell goes to runPaint, and the viewer
// paints it red unless the exercise took it. Every other event records the
// position that the next pan or zoom step is measured from.
void mouseButtonEvent(int button, int state, int modifiers, int x, int y);

// The pointer moved with a button held: paints, pans or zooms according to
// the last button event. A painting drag hands runPaint every cell from the
// last one painted to the one under the pointer (strokeCells), and paints
// red, where the exercise leaves it, the cell under the pointer only.
void mouseDragEvent(int x, int y);

// The cells of a painted stroke from cell (fromX, fromY) to (toX, toY):
// Bresenham's line, without the first cell and with the last, each once,
// every one touching the one before at least at a corner; empty when both
// are the same cell.
std::vector<std::pair<int, int>> strokeCells(int fromX, int fromY, int toX, int toY);

// The pointer is at window position (x, y), or has left the window; the
// input callbacks report it for pointerCell.
void pointerMoved(int x, int y);
void pointerLeftWindow();

// An arrow or function key (GLUT's code) at window position (x, y): goes to
// the exercise's runSpecialKey with the cell under the pointer. Codes that
// SpecialKeyCode does not name (freeglut's shift, control and alt) do not.
void specialKeyCommand(int key, int x, int y);

// The command of one key, the pointer at window position (x, y). Keys
// without a viewer command go to the exercise's runKey with the cell under
// the pointer; for the plain viewer they do nothing.
void keyboardCommand(unsigned char key, int x, int y);
// The same with the pointer on the cell last mapped (xField, yField).
void keyboardCommand(unsigned char key);

// Writes the help banner to standard output, then the exercise's
// exerciseHelp lines, then the colorbar's key in the scalar view and the
// panel's while there is one.
void printCommands();

// The name under which key 'w' writes the field at the given time:
// "output_<seconds>.png".
std::string outputPictureName(long long secondsSinceEpoch);

// Key 'm': starts a capture, or ends it: writes "movie.mov" and empties the
// movie. When the write fails (a full disk, say) the capture stops but its
// frames are kept, with a message; the next 'm' writes them again instead
// of starting a new capture, and empties the movie once the file is
// written. A capture that took no frame writes nothing, so an earlier
// movie.mov stays.
void toggleMovieCapture();
// Takes the end of a movie written beside the window (into a FIFO): the
// frames are dropped once written, or kept with a message; the idle pass
// calls it.
void collectMovieWrite();

// Key 'r': reads "input.png" into the field and takes over its size. A
// picture that cannot be read is reported and changes nothing: the viewer
// goes on with its field, its size and its camera.
void readInputPicture();

// Key 'w': writes the field to output_<current seconds>.png.
void writeOutputPicture();

// --- GLUT -------------------------------------------------------------------------

void glutDisplay();
// A new window size from GLUT: noted in windowWidth and windowHeight, and
// the viewport set to the whole window, as GLUT does without the callback.
void glutReshape(int width, int height);
// One idle cycle: a step while time runs (at the pace the step cap allows),
// the upload and a redisplay when something may have changed; with nothing
// to draw it stops itself until wakeWindow or the cap's timer.
void glutIdle();
// An event came (input, a window change): draws a few frames from now on.
void wakeWindow();
// The idle callback that the window installs (and removes while idle):
// glutIdle, or one that calls it (a test's); nullptr for glutIdle.
void setWindowIdleFunction(void (*idle)());
// Opens the viewer's window (after glutInit) and makes its context current,
// with the viewport and background set; the one callback registered is
// glutReshape, which keeps windowWidth and windowHeight. The
// window is xScreenRes by yScreenRes, at (10, 10) unless GLUT's -geometry
// gave a place (windowPlacedByGeometry, set by main).
void openViewerWindow();
extern bool windowPlacedByGeometry;
// Opens the window, registers the callbacks, calls runOnce, applies --set
// and runs GLUT's main loop, which does not return.
int glvuWindow();

// The GLUT input callbacks: each takes what GLUT hands over and calls the
// plain functions above.
void glutKeyboard(unsigned char key, int x, int y);
void glutSpecial(int key, int x, int y);
void glutMouseClick(int button, int state, int x, int y);
void glutMouseMotion(int x, int y);
void glutPassiveMouseMotion(int x, int y);
void glutPointerEntry(int state);

#endif
