// The window's display pass, idle cycle and start: GLUT's side of a run.
#include "exercisePanel.h"
#include "framePacing.h"
#include "scriptedRun.h"
#include "window.h"

#include <GL/glut.h>
#include <GL/freeglut_ext.h>
#include <X11/Xlib.h>

#include <chrono>

namespace {

// A window destroyed by another client (xdotool windowclose, a crashed
// window manager) makes every later request on it fail with BadWindow or
// BadDrawable, and Xlib's default handler ends the program at the first:
// such errors only note the loss here, and the next idle pass ends the run
// as a closed window does. Any other error goes to the default handler.
XErrorHandler defaultXErrorHandler = nullptr;
bool windowLost = false;

int noteLostWindow(Display* display, XErrorEvent* error)
{
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    windowLost = true;
    return 0;
  }
  return defaultXErrorHandler ? defaultXErrorHandler(display, error) : 0;
}

// Whether the window is gone. A destroyed window that is not drawn (GLUT
// stops drawing one that is no longer shown) raises no error by itself:
// its size is asked for a few times a second, which fails then.
bool windowGone()
{
  static auto lastAsked = std::chrono::steady_clock::now();
  const auto now = std::chrono::steady_clock::now();
  if (!windowLost && now - lastAsked >= std::chrono::milliseconds(100)) {
    lastAsked = now;
    if (glutGet(GLUT_WINDOW_WIDTH) < 0) windowLost = true;
  }
  return windowLost || glutGetWindow() == 0;
}

}  // namespace

#include <chrono>
#include <cmath>

namespace {

int framesWanted = framesAfterInput;  // the first frames
bool idleInstalled = false;
// Set once glvuWindow has its window: the input logic also runs in tests
// that call the callbacks with no window, where GLUT may not be called.
bool windowRuns = false;
void (*idleFunction)() = glutIdle;

double steadySeconds()
{
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void installIdle()
{
  if (idleInstalled || !windowRuns) return;
  glutIdleFunc(idleFunction);
  idleInstalled = true;
}

void wakeFromTimer(int) { installIdle(); }

// One frame, which runs the panel: more would show its kept picture again,
// owe it another run, and keep an idle window drawing 30 times a second.
bool panelTimerSet = false;
void wakeForPanel(int)
{
  panelTimerSet = false;
  if (framesWanted < 1) framesWanted = 1;
  installIdle();
}

}  // namespace

void setWindowIdleFunction(void (*idle)())
{
  idleFunction = idle ? idle : glutIdle;
  if (idleInstalled && windowRuns) glutIdleFunc(idleFunction);
}

void wakeWindow()
{
  framesWanted = framesAfterInput;
  installIdle();
}

void glutDisplay()
{
  drawScene();
  // The grab comes after the overlays, so the movie shows what the user sees;
  // the panel comes after the grab, so it is never part of a movie.
  captureDrawnFrame();
  drawPanel();
  glutSwapBuffers();
  // Input that reached the panel between frames (a key's release) is taken
  // in a frame at a time.
  if (panelWantsFrames()) wakeWindow();
  // The panel showed its kept picture: a frame once its run is due.
  const double owed = panelRunOwedIn();
  if (owed >= 0 && windowRuns && !panelTimerSet) {
    panelTimerSet = true;
    glutTimerFunc(static_cast<unsigned>(std::ceil(owed * 1000.0)) + 1, wakeForPanel, 0);
  }
}

void glutReshape(int width, int height)
{
  windowWidth = width;
  windowHeight = height;
  glViewport(0, 0, width, height);
}

void glutIdle()
{
  if (const int signal = runInterruption()) endInterruptedRun(signal);
  if (windowGone()) endInterruptedRun(0);
  collectMovieWrite();
  // A run with a step limit ends once the display has shown its last step.
  if (runIsComplete()) finishRun();
  IDLE_STATE state;
  state.animate = animate;
  state.runMayStep = runMayStep();
  const double now = steadySeconds();
  state.paceWait = stepPacer.wait(now);
  state.capturing = captureMovie;
  state.framesWanted = framesWanted;
  state.panelWantsFrames = panelWantsFrames();
  const IDLE_PLAN plan = planIdle(state);
  // The step comes before the upload, so the next display (and, while a
  // capture runs, the next movie frame) shows exactly this step. While the
  // capture still owes the frame of the last step (the window was not
  // drawn, e.g. while hidden), time waits for it.
  if (plan.step) {
    takeStep();
    stepPacer.stepped(now);
  }
  if (plan.redraw) {
    colorizeShownField();
    updateTexture(field);
    glutPostRedisplay();
    if (framesWanted > 0) framesWanted--;
  }
  // Nothing to draw: the idle cycle stops, so an idle window costs nothing,
  // until an event (wakeWindow) or the next paced step's turn.
  if (plan.next == IDLE_PLAN::KEEP_RUNNING) return;
  glutIdleFunc(nullptr);
  idleInstalled = false;
  if (plan.next == IDLE_PLAN::SLEEP_FOR)
    glutTimerFunc(static_cast<unsigned>(std::ceil(plan.sleepSeconds * 1000.0)), wakeFromTimer, 0);
}

bool windowPlacedByGeometry = false;

void openViewerWindow()
{
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  // Always xScreenRes by yScreenRes, the size of every movie frame and of
  // the headless picture; GLUT's -geometry may choose the place.
  glutInitWindowSize(xScreenRes, yScreenRes);
  if (!windowPlacedByGeometry) glutInitWindowPosition(10, 10);
  glutCreateWindow(windowLabel.c_str());
  windowWidth = xScreenRes;
  windowHeight = yScreenRes;
  glutReshapeFunc(glutReshape);
  setViewerDrawingState();
}

int glvuWindow()
{
  openViewerWindow();
  windowRuns = true;

  glutDisplayFunc(glutDisplay);
  installIdle();
  glutKeyboardFunc(glutKeyboard);
  glutSpecialFunc(glutSpecial);
  glutMouseFunc(glutMouseClick);
  glutMotionFunc(glutMouseMotion);
  glutPassiveMotionFunc(glutPassiveMouseMotion);
  glutEntryFunc(glutPointerEntry);

  // The window and its GL context exist; nothing has been drawn yet.
  runOnce();
  applyParameterValues();
  runHasStarted();
  // The first display may come before the first idle cycle: it shows, and
  // a recording from the start takes as its first frame, the state that
  // runOnce set up.
  colorizeShownField();
  updateTexture(field);

  // Closing the window ends the run as a signal does, keeping its work:
  // the loop returns rather than ending the program.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  defaultXErrorHandler = XSetErrorHandler(noteLostWindow);
  glutMainLoop();
  endInterruptedRun(0);
}
