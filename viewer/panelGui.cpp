// The exercise panel drawn with Dear ImGui through its GLUT and OpenGL2
// backends. ImGui starts on the first frame that has a panel to draw, so a
// program without one never creates its context, never touches GL state for
// it and draws exactly the plain viewer's picture.
//
// Input reaches ImGui only through the functions at the end, which the
// viewer's callbacks ask first. ImGui 1.86 reads the mouse buttons and keys
// as they stand at each frame, so a press and release that arrive between
// two frames (a quick click, a tap, xdotool) would never be seen: a release
// or key-up is held back until ImGui has had a frame with the button or key
// down.
#include "exercisePanel.h"
#include "viewer.h"

#include <GL/freeglut.h>
#include <imgui.h>
#include <imgui_impl_glut.h>
#include <imgui_impl_opengl2.h>

#include <chrono>
#include <cstdio>

namespace {

bool guiStarted = false;
long long guiFrames = 0;  // ImGui frames begun
PANEL_MOUSE_ROUTE mouseRoute;
STEP_RATE stepRate;

// The ImGui frame in which each button or key was last pressed, and whether
// its release waits for a later frame. Buttons are ImGui's 0 to 2, keys
// GLUT's characters 0 to 255 and its special keys from 256 on, as the GLUT
// backend numbers them.
const int buttonCount = 3;
const int keyCount = 512;
long long buttonPressFrame[buttonCount];
bool buttonReleaseWaits[buttonCount];
long long keyPressFrame[keyCount];
bool keyReleaseWaits[keyCount];

const float sliderWidth = 170.0f;
const float plotWidth = 250.0f;
const float plotHeight = 50.0f;

double secondsNow()
{
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int imguiButton(int glutButton)
{
  switch (glutButton) {
    case GLUT_LEFT_BUTTON: return 0;
    case GLUT_RIGHT_BUTTON: return 1;
    case GLUT_MIDDLE_BUTTON: return 2;
    default: return -1;
  }
}

void keyUp(int key)
{
  if (key < 0 || key >= keyCount) return;
  if (key < 256) ImGui_ImplGLUT_KeyboardUpFunc(static_cast<unsigned char>(key), 0, 0);
  else ImGui_ImplGLUT_SpecialUpFunc(key - 256, 0, 0);
}

void glutKeyboardUp(unsigned char key, int, int)
{
  if (keyPressFrame[key] == guiFrames) keyReleaseWaits[key] = true;
  else keyUp(key);
}

void glutSpecialUp(int key, int, int)
{
  const int index = key + 256;
  if (index >= keyCount) return;
  if (keyPressFrame[index] == guiFrames) keyReleaseWaits[index] = true;
  else keyUp(index);
}

void startGui()
{
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini in the exercise's folder
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui_ImplGLUT_Init();
  ImGui_ImplOpenGL2_Init();
  for (int i = 0; i < buttonCount; i++) buttonPressFrame[i] = -1;
  for (int i = 0; i < keyCount; i++) keyPressFrame[i] = -1;
  // Key releases reach ImGui, which would otherwise hold a key down for
  // ever; the viewer itself has no use for them.
  glutKeyboardUpFunc(glutKeyboardUp);
  glutSpecialUpFunc(glutSpecialUp);
  guiStarted = true;
}

// Releases that arrived in the frame of their press, now that ImGui has
// seen the press.
void releaseWhatWaits()
{
  ImGuiIO& io = ImGui::GetIO();
  for (int i = 0; i < buttonCount; i++)
    if (buttonReleaseWaits[i] && buttonPressFrame[i] < guiFrames) {
      io.MouseDown[i] = false;
      buttonReleaseWaits[i] = false;
    }
  for (int i = 0; i < keyCount; i++)
    if (keyReleaseWaits[i] && keyPressFrame[i] < guiFrames) {
      keyUp(i);
      keyReleaseWaits[i] = false;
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
    case PANEL_PARAMETER::BOOL:
      ImGui::Checkbox(label, parameter.boolValue);
      break;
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

  if (ImGui::Button(animate ? "Stop" : "Run", ImVec2(60, 0))) keyboardCommand('a');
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
}

bool guiActive()
{
  return guiStarted && panelExists() && panelShown;
}

}  // namespace

void drawPanel()
{
  if (!panelExists() || !panelShown) {
    panelArea = PANEL_AREA();
    return;
  }
  if (!guiStarted) startGui();
  releaseWhatWaits();

  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(glutGet(GLUT_WINDOW_WIDTH)),
                          static_cast<float>(glutGet(GLUT_WINDOW_HEIGHT)));
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplGLUT_NewFrame();
  guiFrames++;

  // Anchored at the top-right corner, growing leftward and down as it fits
  // its contents.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 10, 10), ImGuiCond_Always, ImVec2(1, 0));
  ImGui::Begin("Exercise", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
  panelContents();
  const ImVec2 position = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  panelArea = PANEL_AREA{position.x, position.y, position.x + size.x, position.y + size.y};
  ImGui::End();

  ImGui::Render();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
}

bool panelTakesMouseButton(int button, int state, int modifiers, int x, int y)
{
  if (!guiStarted) return false;
  ImGuiIO& io = ImGui::GetIO();
  io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  // A hidden panel takes no press, but still the release of one it took.
  const bool overPanel = guiActive() && (panelArea.contains(x, y) || io.WantCaptureMouse);
  if (!mouseRoute.button(button, state, overPanel)) return false;
  io.KeyCtrl = (modifiers & GLUT_ACTIVE_CTRL) != 0;
  io.KeyShift = (modifiers & GLUT_ACTIVE_SHIFT) != 0;
  io.KeyAlt = (modifiers & GLUT_ACTIVE_ALT) != 0;
  const int b = imguiButton(button);
  if (b < 0) return true;  // the wheel: the panel does not scroll
  if (state == GLUT_DOWN) {
    io.MouseDown[b] = true;
    buttonPressFrame[b] = guiFrames;
    buttonReleaseWaits[b] = false;
  } else if (buttonPressFrame[b] == guiFrames) {
    buttonReleaseWaits[b] = true;
  } else {
    io.MouseDown[b] = false;
  }
  return true;
}

bool panelTakesMouseDrag(int x, int y)
{
  if (!guiStarted) return false;
  ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
  return mouseRoute.dragging();
}

void panelSeesPointer(int x, int y)
{
  if (!guiStarted) return;
  ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

bool panelTakesKey(unsigned char key)
{
  if (!panelExists()) return false;
  if (guiActive() && ImGui::GetIO().WantTextInput) {
    ImGui_ImplGLUT_KeyboardFunc(key, 0, 0);
    keyPressFrame[key] = guiFrames;
    keyReleaseWaits[key] = false;
    return true;
  }
  if (key == '\t') {
    panelShown = !panelShown;
    return true;
  }
  return false;
}

bool panelTakesSpecialKey(int key)
{
  if (!guiActive() || !ImGui::GetIO().WantTextInput) return false;
  ImGui_ImplGLUT_SpecialFunc(key, 0, 0);
  if (key + 256 < keyCount) {
    keyPressFrame[key + 256] = guiFrames;
    keyReleaseWaits[key + 256] = false;
  }
  return true;
}
