// What the exercise panel shows and who its input belongs to, without GL:
// the declarations of viewer.h, the plotted histories, the step rate and the
// routing of mouse presses.
#include "exercisePanel.h"

#include "programEnd.h"
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::vector<PANEL_PARAMETER> panelParameters;
std::vector<PANEL_PLOT> panelPlots;
PANEL_AREA panelArea;
bool panelShown = true;
long long panelDeclarations = 0;

namespace {

// The entry of that name, added at the end if there is none.
PANEL_PARAMETER& parameterNamed(const std::string& name)
{
  panelDeclarations++;
  for (PANEL_PARAMETER& parameter : panelParameters)
    if (parameter.name == name) {
      parameter = PANEL_PARAMETER();
      parameter.name = name;
      return parameter;
    }
  panelParameters.emplace_back();
  panelParameters.back().name = name;
  return panelParameters.back();
}

}  // namespace

void exposeParameter(const std::string& name, float* value, float low, float high)
{
  TOOLKIT_CHECK(value != nullptr);
  TOOLKIT_CHECK(std::isfinite(low) && std::isfinite(high) && low <= high);
  PANEL_PARAMETER& parameter = parameterNamed(name);
  parameter.kind = PANEL_PARAMETER::FLOAT;
  parameter.floatValue = value;
  parameter.floatLow = low;
  parameter.floatHigh = high;
}

void exposeParameter(const std::string& name, int* value, int low, int high)
{
  TOOLKIT_CHECK(value != nullptr);
  TOOLKIT_CHECK(low <= high);
  PANEL_PARAMETER& parameter = parameterNamed(name);
  parameter.kind = PANEL_PARAMETER::INT;
  parameter.intValue = value;
  parameter.intLow = low;
  parameter.intHigh = high;
}

void exposeParameter(const std::string& name, bool* value)
{
  TOOLKIT_CHECK(value != nullptr);
  PANEL_PARAMETER& parameter = parameterNamed(name);
  parameter.kind = PANEL_PARAMETER::BOOL;
  parameter.boolValue = value;
}

void plotValue(const std::string& name, float value)
{
  for (PANEL_PLOT& plot : panelPlots)
    if (plot.name == name) {
      plot.history.add(value);
      return;
    }
  panelDeclarations++;
  panelPlots.push_back(PANEL_PLOT{name, PLOT_HISTORY()});
  panelPlots.back().history.add(value);
}

bool panelExists() { return !panelParameters.empty() || !panelPlots.empty(); }

void clearPanel()
{
  panelParameters.clear();
  panelPlots.clear();
  panelArea = PANEL_AREA();
  panelShown = true;
  panelDeclarations++;
}

void printPanelCommands()
{
  if (!panelExists()) return;
  std::printf(" Tab         - hide/show the exercise panel\n");
  std::fflush(stdout);
}

// --- PLOT_HISTORY ---------------------------------------------------------------

void PLOT_HISTORY::add(float value)
{
  if (count() < capacity) {
    _values.push_back(value);
    return;
  }
  _values[_next] = value;
  _next = (_next + 1) % capacity;
}

float PLOT_HISTORY::latest() const
{
  if (_values.empty()) return 0.0f;
  return count() < capacity ? _values.back() : _values[(_next + capacity - 1) % capacity];
}

bool PLOT_HISTORY::range(float& low, float& high) const
{
  bool found = false;
  for (const float value : _values) {
    if (!std::isfinite(value)) continue;
    if (!found || value < low) low = value;
    if (!found || value > high) high = value;
    found = true;
  }
  return found;
}

void PLOT_HISTORY::plotRange(float& low, float& high) const
{
  if (!range(low, high)) {
    low = 0.0f;
    high = 1.0f;
    return;
  }
  // In double: the half-span of a range near FLT_MAX does not fit a float.
  const double size = std::max(std::fabs(static_cast<double>(low)),
                               std::fabs(static_cast<double>(high)));
  const double least = std::max(size * 1e-4, 1e-30);
  const double span = static_cast<double>(high) - static_cast<double>(low);
  if (span >= least) return;
  const double middle = 0.5 * (static_cast<double>(low) + static_cast<double>(high));
  low = static_cast<float>(middle - 0.5 * least);
  high = static_cast<float>(middle + 0.5 * least);
}

// --- STEP_RATE ------------------------------------------------------------------

double STEP_RATE::update(double seconds, long long steps)
{
  if (!_started || steps < _stepsSince || seconds < _since) {
    _started = true;
    _since = seconds;
    _stepsSince = steps;
    return _rate;
  }
  const double elapsed = seconds - _since;
  if (elapsed >= window) {
    _rate = static_cast<double>(steps - _stepsSince) / elapsed;
    _since = seconds;
    _stepsSince = steps;
  }
  return _rate;
}

// --- PANEL_MOUSE_ROUTE ----------------------------------------------------------

bool PANEL_REFRESH::due(const PANEL_FRAME& frame) const
{
  if (!_ran || frame.inputWaiting || frame.newlyShown) return true;
  if (frame.declarations != _last.declarations || frame.windowWidth != _last.windowWidth ||
      frame.windowHeight != _last.windowHeight)
    return true;
  // A clock that went back runs it too.
  return frame.now >= nextRun() || frame.now < _last.now;
}

void PANEL_REFRESH::drawn(const PANEL_FRAME& frame, bool ran)
{
  _owed = !ran;
  if (!ran) return;
  _ran = true;
  _last = frame;
}

bool PANEL_MOUSE_ROUTE::button(int button, int state, bool overPanel)
{
  // Buttons beyond 31 (none that GLUT reports) are never the panel's.
  if (button < 0 || button > 31) return false;
  const unsigned bit = 1u << button;
  if (state == MOUSE_DOWN) {
    if (overPanel)
      _panelButtons |= bit;
    else
      _panelButtons &= ~bit;
    return overPanel;
  }
  const bool owned = (_panelButtons & bit) != 0;
  _panelButtons &= ~bit;
  return owned;
}
