// The exercise panel's state, kept apart from the GUI library that draws it
// (panelGui.cpp) so that tests drive it without a window.
//
// An exercise declares what the panel shows through the functions of
// viewer.h (exposeParameter, plotValue); this header holds what they
// record: the parameters in the order they were first declared, the plotted
// quantities with their recent values, the steps-per-second meter, and who a
// mouse press belongs to. Nothing here draws or calls GL.
#ifndef EXERCISE_PANEL_H
#define EXERCISE_PANEL_H

#include "viewer.h"

#include <string>
#include <utility>
#include <vector>

// One exposed variable of the exercise. The panel writes through the pointer
// between two steps; the exercise owns the variable, which must outlive the
// program's window (a global or a static).
struct PANEL_PARAMETER {
  enum KIND { FLOAT, INT, BOOL };
  KIND kind = FLOAT;
  std::string name;
  float* floatValue = nullptr;
  float floatLow = 0.0f, floatHigh = 0.0f;
  int* intValue = nullptr;
  int intLow = 0, intHigh = 0;
  bool* boolValue = nullptr;
};

// The last `capacity` values of one plotted quantity, oldest first from
// oldest() on, in a ring that ImGui's plot reads as it lies.
class PLOT_HISTORY {
public:
  static constexpr int capacity = 300;

  void add(float value);
  int count() const { return static_cast<int>(_values.size()); }
  // Index in data() of the oldest value.
  int oldest() const { return count() < capacity ? 0 : _next; }
  const float* data() const { return _values.data(); }
  float latest() const;
  // The range of the finite values held; false when there is none.
  bool range(float& low, float& high) const;
  // The vertical range the plot is drawn over: the values' range, widened
  // to at least a small fraction of their size, so that a quantity that is
  // constant up to float rounding (a conserved total) shows as the flat line
  // it is, not as its rounding noise blown up to the plot's height.
  void plotRange(float& low, float& high) const;

private:
  std::vector<float> _values;
  int _next = 0;
};

struct PANEL_PLOT {
  std::string name;
  PLOT_HISTORY history;
};

// Steps per second, from the step count sampled at wall-clock times: the
// rate over the last completed window of half a second or more, 0 before the
// first window ends and once time stops.
class STEP_RATE {
public:
  static constexpr double window = 0.5;
  double update(double seconds, long long steps);

private:
  double _since = 0.0;
  long long _stepsSince = 0;
  bool _started = false;
  double _rate = 0.0;
};

// When the panel is laid out and drawn anew (PANEL_PICTURE keeps its last
// picture for the frames between): at once when input waits for it, when it
// has just been shown, its entries or the window's size changed (not a
// value: a plot's new point waits), and otherwise at most
// `rate` times a second. Its values (the step count, the plots) thus follow
// a fast run 30 times a second, however fast the frames come. A frame that
// shows the kept picture owes the panel a run: the window goes on drawing
// until it has had it, so that the last change is never left unshown.
struct PANEL_FRAME {
  double now = 0;            // seconds
  bool inputWaiting = false;  // events queued for ImGui
  bool newlyShown = false;    // hidden (or never drawn) on the frame before
  long long declarations = 0;  // panelDeclarations
  int windowWidth = 0, windowHeight = 0;
};

class PANEL_REFRESH {
public:
  static constexpr double rate = 30.0;
  // Whether this frame runs the panel.
  bool due(const PANEL_FRAME& frame) const;
  // This frame ran it (true) or showed the kept picture (false).
  void drawn(const PANEL_FRAME& frame, bool ran);
  // A frame showed the kept picture since the last run.
  bool owed() const { return _owed; }
  // When the next run is due at the latest, for a frame without input.
  double nextRun() const { return _last.now + 1.0 / rate; }

private:
  bool _ran = false, _owed = false;
  PANEL_FRAME _last;
};

// Counts the declarations of the panel's entries (a new parameter or plot,
// a parameter declared again, clearPanel): a change lays the panel out anew
// at the next frame.
extern long long panelDeclarations;

// Which mouse events belong to the panel. A press belongs to it when it
// lands on the panel; the release of that button, and every drag while a
// panel-owned button is down, follow the press wherever the pointer goes.
class PANEL_MOUSE_ROUTE {
public:
  // A button event (GLUT's button and state codes); overPanel says whether a
  // press lands on the panel. True when the event goes to the panel.
  bool button(int button, int state, bool overPanel);
  // True while a drag belongs to the panel.
  bool dragging() const { return _panelButtons != 0; }

private:
  unsigned _panelButtons = 0;
};

// Window rectangle that the panel covered when last drawn, in GLUT's window
// pixels (y downward); empty until it is first drawn. A hidden panel takes
// no press wherever it was.
struct PANEL_AREA {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// The help line of the panel's key, printed after the banner by '?' while a
// panel exists; nothing otherwise.
void printPanelCommands();

extern std::vector<PANEL_PARAMETER> panelParameters;
extern std::vector<PANEL_PLOT> panelPlots;
extern PANEL_AREA panelArea;

// Forgets every declaration (tests start from a clean panel with it).
void clearPanel();

// --set: writes each value, in order, into the parameter of its name,
// checked against its range (a checkbox takes true, false, 1 or 0). False
// with one line in `problem` for a name that no parameter has (with the
// nearest one, if one is near) or a value that it does not take; the values
// before it are then set.
bool setParameterValues(const std::vector<std::pair<std::string, std::string>>& values,
                        std::string& problem);

// --- The GUI side (panelGui.cpp) ----------------------------------------------
// Each returns at once, drawing and taking nothing, while no panel exists.

// Draws the panel over the finished picture, after the frame grab and before
// the buffer swap; nothing while no panel exists or while it is hidden.
void drawPanel();

// The input callbacks ask these first; true means the event was the panel's
// and the viewer must not act on it.
bool panelTakesMouseButton(int button, int state, int modifiers, int x, int y);
bool panelTakesMouseDrag(int x, int y);
void panelSeesPointer(int x, int y);
bool panelTakesKey(unsigned char key);
bool panelTakesSpecialKey(int key);
// True while the panel has input queued for its next frames, or a text field
// of it takes typing: the window must go on drawing.
bool panelWantsFrames();
// Seconds until a frame must run the panel, which the frames since its last
// run showed as it was (a value may have changed since); -1 when none is
// owed. The window draws a frame then, so the last change is shown.
double panelRunOwedIn();

#endif
