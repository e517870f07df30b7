// The exercise panel drawn with Dear ImGui through its GLUT and OpenGL2
// backends. ImGui starts on the first frame that has a panel to draw, so a
// program without one never creates its context, never touches GL state for
// it and draws exactly the plain viewer's picture.
//
// Input reaches ImGui only through the functions at the end, which the
// viewer's callbacks ask first. ImGui 1.86 reads the pointer, its buttons
// and the keys as they stand when a frame begins, so a click whose press and
// release (or a drag whose press, moves and release) arrive between two
// frames would be lost or seen in the wrong place. What the panel takes is
// queued instead and handed over in order, at most one button or key change
// per frame, the way later ImGui versions trickle their input queue.
#include "exercisePanel.h"
#include "framePacing.h"
#include "panelPicture.h"
#include "scene.h"

#include <GL/freeglut.h>
#include <imgui.h>
#include <imgui_impl_glut.h>
#include <imgui_impl_opengl2.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <deque>

namespace {

bool guiStarted = false;
PANEL_REFRESH refresh;
PANEL_PICTURE picture;
bool drawnLastFrame = false;  // the panel was drawn on the frame before
PANEL_MOUSE_ROUTE mouseRoute;
STEP_RATE stepRate;

// One input event for ImGui. Keys are numbered as the GLUT backend's key map
// numbers them: GLUT's characters 0 to 255, its special keys from 256 on.
struct GUI_EVENT {
  enum KIND { POINTER, BUTTON, KEY };
  KIND kind;
  int x, y;       // POINTER, BUTTON
  int button;     // BUTTON: GLUT's code
  int key;        // KEY
  bool down;      // BUTTON, KEY
  int modifiers;  // BUTTON, KEY: GLUT's bits at the event
};
std::deque<GUI_EVENT> guiEvents;

const int keyCount = 512;
bool keyHeld[keyCount];  // keys pressed into ImGui and not yet released

const float sliderWidth = 170.0f;
// The panel's width, whatever its lines hold: wide enough for a plot and a
// slider with its label; longer lines are cut at its edge rather than
// widening it, so that it never jitters over the field as values change.
const float panelWidth = 330.0f;
const float plotWidth = 250.0f;
const float plotHeight = 50.0f;

double secondsNow()
{
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool guiActive() { return guiStarted && panelExists() && panelShown; }

void setModifiers(ImGuiIO& io, int modifiers)
{
  io.KeyCtrl = (modifiers & GLUT_ACTIVE_CTRL) != 0;
  io.KeyShift = (modifiers & GLUT_ACTIVE_SHIFT) != 0;
  io.KeyAlt = (modifiers & GLUT_ACTIVE_ALT) != 0;
}

// A key's state as the GLUT backend keeps it: GLUT gives Ctrl+A to Ctrl+Z as
// 1 to 26, and ImGui's shortcuts look for the capital letters.
void setKey(ImGuiIO& io, int key, bool down)
{
  io.KeysDown[key] = down;
  if (key >= 1 && key <= 26)
    io.KeysDown[key - 1 + 'a'] = io.KeysDown[key - 1 + 'A'] = down;
  else if (key >= 'a' && key <= 'z')
    io.KeysDown[key - 'a' + 'A'] = down;
  else if (key >= 'A' && key <= 'Z')
    io.KeysDown[key - 'A' + 'a'] = down;
}

void queueKey(int key, bool down)
{
  keyHeld[key] = down;
  guiEvents.push_back(GUI_EVENT{GUI_EVENT::KEY, 0, 0, 0, key, down, glutGetModifiers()});
}

// Key releases reach ImGui for the keys it was given, so that none stays
// held in it; the viewer itself has no use for releases.
void glutKeyboardUp(unsigned char key, int, int)
{
  if (keyHeld[key]) queueKey(key, false);
  glutPostRedisplay();
}

void glutSpecialUp(int key, int, int)
{
  if (key >= 0 && key + 256 < keyCount && keyHeld[key + 256]) queueKey(key + 256, false);
  glutPostRedisplay();
}

void startGui()
{
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the exercise's folder
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  // Opaque, square and without the border whose smoothed edge reaches a
  // pixel beyond it, so that its kept picture covers its rectangle exactly.
  ImGuiStyle& style = ImGui::GetStyle();
  style.Colors[ImGuiCol_WindowBg].w = 1.0f;
  style.WindowRounding = 0.0f;
  style.WindowBorderSize = 0.0f;
  ImGui_ImplGLUT_Init();
  ImGui_ImplOpenGL2_Init();
  glutKeyboardUpFunc(glutKeyboardUp);
  glutSpecialUpFunc(glutSpecialUp);
  guiStarted = true;
}

// Hands the queued events to ImGui, in order, for one frame: either the
// pointer's moves up to the next button or key change, or that one change.
// A press, a drag and its release thus reach ImGui in three frames.
void handOverEvents()
{
  ImGuiIO& io = ImGui::GetIO();
  bool moved = false;
  while (!guiEvents.empty()) {
    const GUI_EVENT event = guiEvents.front();
    if (event.kind != GUI_EVENT::POINTER && moved) return;
    guiEvents.pop_front();
    switch (event.kind) {
      case GUI_EVENT::POINTER:
        ImGui_ImplGLUT_MotionFunc(event.x, event.y);
        moved = true;
        break;
      case GUI_EVENT::BUTTON:
        setModifiers(io, event.modifiers);
        ImGui_ImplGLUT_MouseFunc(event.button, event.down ? GLUT_DOWN : GLUT_UP, event.x, event.y);
        return;
      case GUI_EVENT::KEY:
        setModifiers(io, event.modifiers);
        if (event.down && event.key >= 32 && event.key < 256)
          io.AddInputCharacter(static_cast<unsigned int>(event.key));
        setKey(io, event.key, event.down);
        return;
    }
  }
}

void parameterWidget(PANEL_PARAMETER& parameter)
{
  const char* label = parameter.name.c_str();
  switch (parameter.kind) {
    case PANEL_PARAMETER::FLOAT:
      ImGui::SliderFloat(label, parameter.floatValue, parameter.floatLow, parameter.floatHigh,
                         "%.4g", ImGuiSliderFlags_AlwaysClamp);
      break;
    case PANEL_PARAMETER::INT:
      ImGui::SliderInt(label, parameter.intValue, parameter.intLow, parameter.intHigh, "%d",
                       ImGuiSliderFlags_AlwaysClamp);
      break;
    case PANEL_PARAMETER::BOOL: ImGui::Checkbox(label, parameter.boolValue); break;
  }
}

void plotWidget(const PANEL_PLOT& plot)
{
  const PLOT_HISTORY& history = plot.history;
  float low = 0, high = 0;
  if (history.range(low, high))
    ImGui::Text("%s  %.6g  (%.6g to %.6g)", plot.name.c_str(), history.latest(), low, high);
  else
    ImGui::Text("%s  %.6g", plot.name.c_str(), history.latest());
  history.plotRange(low, high);
  ImGui::PlotLines("##plot", history.data(), history.count(), history.oldest(), nullptr, low, high,
                   ImVec2(plotWidth, plotHeight));
}

void panelContents()
{
  ImGui::Text("step %lld", stepsTaken);
  ImGui::SameLine();
  ImGui::Text("  %.1f steps/s", stepRate.update(secondsNow(), stepsTaken));

  if (ImGui::Button(animate ? "Stop" : "Run", ImVec2(60, 0))) animate = !animate;
  ImGui::SameLine();
  ImGui::BeginDisabled(animate);
  if (ImGui::Button("Step", ImVec2(60, 0))) takeStep();
  ImGui::EndDisabled();

  ImGui::PushItemWidth(sliderWidth);
  for (size_t i = 0; i < panelParameters.size(); i++) {
    ImGui::PushID(static_cast<int>(i));
    parameterWidget(panelParameters[i]);
    ImGui::PopID();
  }
  ImGui::PopItemWidth();

  for (size_t i = 0; i < panelPlots.size(); i++) {
    ImGui::PushID(static_cast<int>(panelParameters.size() + i));
    plotWidget(panelPlots[i]);
    ImGui::PopID();
  }

  // The step cap, as --max-steps-per-second sets it; 0 is none.
  int cap = stepPacer.maxStepsPerSecond();
  ImGui::PushItemWidth(sliderWidth);
  if (ImGui::SliderInt("max steps/s", &cap, 0, 1000, cap == 0 ? "no cap" : "%d",
                       ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_Logarithmic))
    stepPacer.setMaxStepsPerSecond(cap);
  ImGui::PopItemWidth();
}

}  // namespace

void drawPanel()
{
  // A hidden panel keeps its area: a press that comes with the Tab that
  // shows it again, before the next frame, lands where it will be drawn.
  if (!panelExists() || !panelShown) {
    drawnLastFrame = false;
    return;
  }
  if (!guiStarted) startGui();
  PANEL_FRAME frame;
  frame.now = secondsNow();
  frame.inputWaiting = !guiEvents.empty();
  frame.newlyShown = !drawnLastFrame;
  frame.declarations = panelDeclarations;
  frame.windowWidth = windowWidth;
  frame.windowHeight = windowHeight;
  drawnLastFrame = true;
  if (!refresh.due(frame) && picture.holdsPicture()) {
    picture.showAgain();
    refresh.drawn(frame, false);
    return;
  }
  handOverEvents();

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(windowWidth), static_cast<float>(windowHeight));
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGLUT_NewFrame();

  // Anchored at the top-right corner, of a fixed width, growing down as it
  // fits its contents.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 10, 10), ImGuiCond_Always, ImVec2(1, 0));
  ImGui::SetNextWindowSizeConstraints(ImVec2(panelWidth, 0.0f), ImVec2(panelWidth, FLT_MAX));
  ImGui::Begin("Exercise", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
  panelContents();
  const ImVec2 position = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  panelArea = PANEL_AREA{position.x, position.y, position.x + size.x, position.y + size.y};
  ImGui::End();

  ImGui::Render();
  // The panel's window, opaque and square, covers its rectangle; one whose
  // corners fall between pixels is drawn straight on every frame.
  const int left = static_cast<int>(position.x), top = static_cast<int>(position.y);
  const int width = static_cast<int>(size.x), height = static_cast<int>(size.y);
  const bool whole = static_cast<float>(left) == position.x &&
                     static_cast<float>(top) == position.y &&
                     static_cast<float>(width) == size.x && static_cast<float>(height) == size.y;
  picture.show(ImGui::GetDrawData(), windowWidth, windowHeight, left, top, whole ? width : 0,
               whole ? height : 0);
  refresh.drawn(frame, true);
}

bool panelTakesMouseButton(int button, int state, int modifiers, int x, int y)
{
  if (!guiStarted) return false;
  // A hidden panel takes no press, but still the release of one it took.
  const bool overPanel = guiActive() &&
                         (panelArea.contains(x, y) || ImGui::GetIO().WantCaptureMouse);
  if (!mouseRoute.button(button, state, overPanel)) {
    panelSeesPointer(x, y);
    return false;
  }
  guiEvents.push_back(GUI_EVENT{GUI_EVENT::BUTTON, x, y, button, 0, state == GLUT_DOWN, modifiers});
  return true;
}

bool panelTakesMouseDrag(int x, int y)
{
  if (!guiStarted) return false;
  panelSeesPointer(x, y);
  return mouseRoute.dragging();
}

void panelSeesPointer(int x, int y)
{
  if (!guiActive() && !mouseRoute.dragging()) return;
  guiEvents.push_back(GUI_EVENT{GUI_EVENT::POINTER, x, y, 0, 0, false, 0});
}

bool panelTakesKey(unsigned char key)
{
  if (!panelExists()) return false;
  if (guiActive() && ImGui::GetIO().WantTextInput) {
    queueKey(key, true);
    return true;
  }
  if (key == '\t') {
    panelShown = !panelShown;
    return true;
  }
  return false;
}

bool panelWantsFrames()
{
  return guiStarted && (!guiEvents.empty() || (guiActive() && ImGui::GetIO().WantTextInput));
}

double panelRunOwedIn()
{
  if (!guiActive() || !refresh.owed()) return -1;
  return std::max(0.0, refresh.nextRun() - secondsNow());
}

bool panelTakesSpecialKey(int key)
{
  if (!guiActive() || !ImGui::GetIO().WantTextInput) return false;
  if (key >= 0 && key + 256 < keyCount) queueKey(key + 256, true);
  return true;
}
