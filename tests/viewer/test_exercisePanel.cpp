// The exercise panel's state without a window: what the declarations record,
// the plotted histories and their ranges, the step rate, and which mouse
// events go to the panel.
#include "exercisePanel.h"
#include "window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

class ExercisePanel : public ::testing::Test {
protected:
  void SetUp() override { clearPanel(); }
  void TearDown() override { clearPanel(); }
};

float rate = 0.1f, feed = 0.03f;
int substeps = 2;
bool source = true;

}  // namespace

TEST_F(ExercisePanel, ExistsOnlyOnceSomethingIsDeclared)
{
  EXPECT_FALSE(panelExists());
  plotValue("total", 1.0f);
  EXPECT_TRUE(panelExists());
  clearPanel();
  exposeParameter("source", &source);
  EXPECT_TRUE(panelExists());
}

TEST_F(ExercisePanel, ParametersKeepTheirOrderAndARepeatedNameReplacesItsEntry)
{
  exposeParameter("rate", &rate, 0.0f, 0.25f);
  exposeParameter("substeps", &substeps, 1, 4);
  exposeParameter("source", &source);
  exposeParameter("rate", &feed, 0.0f, 0.1f);
  exposeParameter("substeps", &source);

  ASSERT_EQ(panelParameters.size(), 3u);
  const PANEL_PARAMETER& first = panelParameters[0];
  EXPECT_EQ(first.name, "rate");
  EXPECT_EQ(first.kind, PANEL_PARAMETER::FLOAT);
  EXPECT_EQ(first.floatValue, &feed);
  EXPECT_EQ(first.floatHigh, 0.1f);
  // Replaced by a bool: nothing of the int entry is left.
  const PANEL_PARAMETER& second = panelParameters[1];
  EXPECT_EQ(second.name, "substeps");
  EXPECT_EQ(second.kind, PANEL_PARAMETER::BOOL);
  EXPECT_EQ(second.boolValue, &source);
  EXPECT_EQ(second.intValue, nullptr);
  EXPECT_EQ(panelParameters[2].name, "source");
}

TEST_F(ExercisePanel, PlotsCollectTheirValuesByName)
{
  for (int i = 0; i < 5; i++) {
    plotValue("total heat", 100.0f);
    plotValue("max", 1.0f - 0.1f * i);
  }
  ASSERT_EQ(panelPlots.size(), 2u);
  EXPECT_EQ(panelPlots[0].name, "total heat");
  EXPECT_EQ(panelPlots[0].history.count(), 5);
  EXPECT_EQ(panelPlots[1].history.latest(), 1.0f - 0.1f * 4);
}

TEST(ExercisePanelDeathTest, BrokenDeclarationsStopTheProgram)
{
  EXPECT_DEATH(exposeParameter("rate", &rate, 1.0f, 0.0f), "low <= high");
  EXPECT_DEATH(exposeParameter("rate", &rate, 0.0f, std::numeric_limits<float>::infinity()),
               "isfinite");
  EXPECT_DEATH(exposeParameter("n", &substeps, 3, 2), "low <= high");
  EXPECT_DEATH(exposeParameter("on", static_cast<bool*>(nullptr)), "value != nullptr");
}

TEST(PLOT_HISTORY, KeepsTheLastValuesOldestFirstFromItsOffset)
{
  PLOT_HISTORY history;
  const int added = PLOT_HISTORY::capacity + 57;
  for (int i = 0; i < added; i++) history.add(static_cast<float>(i));
  ASSERT_EQ(history.count(), PLOT_HISTORY::capacity);
  EXPECT_EQ(history.latest(), static_cast<float>(added - 1));
  // Read from oldest() round the ring, the values come in the order added.
  for (int k = 0; k < history.count(); k++) {
    const int index = (history.oldest() + k) % history.count();
    EXPECT_EQ(history.data()[index], static_cast<float>(added - PLOT_HISTORY::capacity + k))
      << "value " << k;
  }
  float low = 0, high = 0;
  ASSERT_TRUE(history.range(low, high));
  EXPECT_EQ(low, 57.0f);
  EXPECT_EQ(high, static_cast<float>(added - 1));
}

TEST(PLOT_HISTORY, RangesSkipValuesThatAreNotFinite)
{
  PLOT_HISTORY history;
  float low = 0, high = 0;
  EXPECT_FALSE(history.range(low, high));
  history.plotRange(low, high);
  EXPECT_LT(low, high);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float v : {nan, 2.0f, inf, -3.0f, -inf}) history.add(v);
  ASSERT_TRUE(history.range(low, high));
  EXPECT_EQ(low, -3.0f);
  EXPECT_EQ(high, 2.0f);
  EXPECT_TRUE(std::isnan(history.latest()) == false);
  EXPECT_EQ(history.latest(), -inf);
}

TEST(PLOT_HISTORY, AConstantUpToRoundingPlotsFlatAndAChangeFillsThePlot)
{
  struct Case {
    const char* what;
    float first, second;
    bool widened;
  };
  const Case cases[] = {
    {"a total that keeps its value", 400.0f, 400.0f, true},
    {"a total with float rounding noise", 400.0f, std::nextafter(400.0f, 500.0f), true},
    {"zero throughout", 0.0f, 0.0f, true},
    {"a maximum that falls", 1.0f, 0.8f, false},
    {"values near the float limit", -3e38f, -3e38f, true},
  };
  for (const Case& c : cases) {
    PLOT_HISTORY history;
    history.add(c.first);
    history.add(c.second);
    float low = 0, high = 0;
    history.plotRange(low, high);
    EXPECT_TRUE(std::isfinite(low) && std::isfinite(high)) << c.what;
    EXPECT_LT(low, high) << c.what;
    EXPECT_LE(low, std::min(c.first, c.second)) << c.what;
    EXPECT_GE(high, std::max(c.first, c.second)) << c.what;
    if (c.widened) {
      // The values sit in the middle, far from both edges.
      const double middle = 0.5 * (static_cast<double>(low) + high);
      EXPECT_LT(std::fabs(c.first - middle), 0.1 * (static_cast<double>(high) - low)) << c.what;
    } else {
      EXPECT_EQ(low, std::min(c.first, c.second)) << c.what;
      EXPECT_EQ(high, std::max(c.first, c.second)) << c.what;
    }
  }
}

TEST(STEP_RATE, StepsOverEachHalfSecondAndZeroOnceTimeStops)
{
  STEP_RATE meter;
  EXPECT_EQ(meter.update(10.0, 0), 0.0);
  EXPECT_EQ(meter.update(10.2, 40), 0.0) << "a rate before the first window ended";
  EXPECT_DOUBLE_EQ(meter.update(10.5, 100), 200.0);
  EXPECT_DOUBLE_EQ(meter.update(10.9, 200), 200.0) << "kept until the next window ends";
  EXPECT_DOUBLE_EQ(meter.update(11.5, 400), 300.0);
  EXPECT_DOUBLE_EQ(meter.update(12.0, 400), 0.0) << "time stopped";
  // A count that went back starts a new window rather than a negative rate.
  EXPECT_DOUBLE_EQ(meter.update(12.6, 10), 0.0);
  EXPECT_DOUBLE_EQ(meter.update(13.1, 60), 100.0);
}

// Which frames lay the panel out and draw it anew, and which show its kept
// picture: each case is a frame after one that ran the panel at t = 10 s
// in an 800 by 800 window with 5 declarations.
TEST(PANEL_REFRESH, RunsForInputShowingChangesAndThirtyTimesASecondOtherwise)
{
  struct CASE {
    const char* what;
    PANEL_FRAME frame;
    bool due;
  };
  const auto at = [](double now) {
    PANEL_FRAME frame;
    frame.now = now;
    frame.declarations = 5;
    frame.windowWidth = frame.windowHeight = 800;
    return frame;
  };
  const auto with = [&](double now, auto change) {
    PANEL_FRAME frame = at(now);
    change(frame);
    return frame;
  };
  const CASE cases[] = {
    {"the same moment", at(10.0), false},
    {"within a thirtieth of a second", at(10.0 + 1.0 / 31), false},
    {"a thirtieth of a second later", at(10.0 + 1.0 / 30), true},
    {"a second later", at(11.0), true},
    {"a clock that went back", at(9.0), true},
    {"input waiting", with(10.001, [](PANEL_FRAME& f) { f.inputWaiting = true; }), true},
    {"just shown again", with(10.001, [](PANEL_FRAME& f) { f.newlyShown = true; }), true},
    {"a new declaration", with(10.001, [](PANEL_FRAME& f) { f.declarations = 6; }), true},
    {"a wider window", with(10.001, [](PANEL_FRAME& f) { f.windowWidth = 900; }), true},
    {"a lower window", with(10.001, [](PANEL_FRAME& f) { f.windowHeight = 700; }), true},
  };
  for (const CASE& c : cases) {
    PANEL_REFRESH refresh;
    EXPECT_TRUE(refresh.due(c.frame)) << "the first frame always runs it: " << c.what;
    refresh.drawn(at(10.0), true);
    EXPECT_FALSE(refresh.owed());
    EXPECT_EQ(refresh.due(c.frame), c.due) << c.what;
  }

  // A frame that showed the kept picture owes a run, due a thirtieth of a
  // second after the last; the run settles it.
  PANEL_REFRESH refresh;
  refresh.drawn(at(10.0), true);
  refresh.drawn(at(10.01), false);
  EXPECT_TRUE(refresh.owed());
  EXPECT_DOUBLE_EQ(refresh.nextRun(), 10.0 + 1.0 / 30);
  refresh.drawn(at(10.02), false);
  EXPECT_DOUBLE_EQ(refresh.nextRun(), 10.0 + 1.0 / 30) << "a skipped frame does not delay it";
  refresh.drawn(at(10.04), true);
  EXPECT_FALSE(refresh.owed());
}

TEST_F(ExercisePanel, DeclarationsAreCountedButNewValuesAreNot)
{
  const long long before = panelDeclarations;
  exposeParameter("rate", &rate, 0.0f, 1.0f);
  plotValue("total", 1.0f);
  EXPECT_EQ(panelDeclarations, before + 2);
  plotValue("total", 2.0f);
  rate = 0.7f;
  EXPECT_EQ(panelDeclarations, before + 2) << "a plot's new value waits for the next run";
  exposeParameter("rate", &rate, 0.0f, 2.0f);
  EXPECT_EQ(panelDeclarations, before + 3) << "declared again with another range";
  clearPanel();
  EXPECT_EQ(panelDeclarations, before + 4);
}

TEST(PANEL_MOUSE_ROUTE, APressOnThePanelKeepsItsDragAndReleaseWhereverThePointerGoes)
{
  PANEL_MOUSE_ROUTE route;
  EXPECT_TRUE(route.button(MOUSE_LEFT_BUTTON, MOUSE_DOWN, true));
  EXPECT_TRUE(route.dragging());
  // Released away from the panel: still the panel's.
  EXPECT_TRUE(route.button(MOUSE_LEFT_BUTTON, MOUSE_UP, false));
  EXPECT_FALSE(route.dragging());

  // A press on the field stays the viewer's even when it ends on the panel.
  EXPECT_FALSE(route.button(MOUSE_RIGHT_BUTTON, MOUSE_DOWN, false));
  EXPECT_FALSE(route.dragging());
  EXPECT_FALSE(route.button(MOUSE_RIGHT_BUTTON, MOUSE_UP, true));

  // Two buttons: each release follows its own press.
  EXPECT_TRUE(route.button(MOUSE_LEFT_BUTTON, MOUSE_DOWN, true));
  EXPECT_FALSE(route.button(MOUSE_RIGHT_BUTTON, MOUSE_DOWN, false));
  EXPECT_FALSE(route.button(MOUSE_RIGHT_BUTTON, MOUSE_UP, true));
  EXPECT_TRUE(route.dragging());
  EXPECT_TRUE(route.button(MOUSE_LEFT_BUTTON, MOUSE_UP, false));
  EXPECT_FALSE(route.dragging());

  // Codes that no button has are never the panel's.
  EXPECT_FALSE(route.button(-1, MOUSE_DOWN, true));
  EXPECT_FALSE(route.button(40, MOUSE_DOWN, true));
  EXPECT_FALSE(route.dragging());
}

TEST(PANEL_AREA, HoldsItsLeftAndTopEdgesButNotItsRightAndBottom)
{
  const PANEL_AREA area{500, 10, 790, 300};
  EXPECT_TRUE(area.contains(500, 10));
  EXPECT_TRUE(area.contains(789, 299));
  EXPECT_FALSE(area.contains(790, 100));
  EXPECT_FALSE(area.contains(600, 300));
  EXPECT_FALSE(area.contains(499, 100));
  EXPECT_FALSE(PANEL_AREA().contains(0, 0)) << "the empty area of a panel not drawn";
}

TEST_F(ExercisePanel, TheHelpLineOfTabOnlyWithAPanel)
{
  testing::internal::CaptureStdout();
  printPanelCommands();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  plotValue("total", 1.0f);
  testing::internal::CaptureStdout();
  printCommands();
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string tabLine = " Tab         - hide/show the exercise panel\n";
  ASSERT_GE(printed.size(), tabLine.size());
  EXPECT_EQ(printed.substr(printed.size() - tabLine.size()), tabLine) << printed;
  EXPECT_EQ(printed.find("Tab"), printed.size() - tabLine.size() + 1) << "Tab in the banner";
}

TEST_F(ExercisePanel, TabTogglesThePanelOnlyWhenOneExists)
{
  // No panel: Tab is not taken, so it goes on to the viewer's keys.
  EXPECT_FALSE(panelTakesKey('\t'));
  EXPECT_TRUE(panelShown);

  exposeParameter("rate", &rate, 0.0f, 0.25f);
  EXPECT_TRUE(panelTakesKey('\t'));
  EXPECT_FALSE(panelShown);
  EXPECT_TRUE(panelTakesKey('\t'));
  EXPECT_TRUE(panelShown);
  // Other keys stay the viewer's while no text field takes typing.
  for (const unsigned char key : {'a', 'g', 'q', 'v', '?', 'x'})
    EXPECT_FALSE(panelTakesKey(key)) << key;
}

TEST_F(ExercisePanel, WithoutAWindowNothingIsTaken)
{
  exposeParameter("rate", &rate, 0.0f, 0.25f);
  // The GUI has not started (nothing was drawn): mouse events go on to the
  // viewer, and drawing is the window's business only.
  EXPECT_FALSE(panelTakesMouseButton(MOUSE_LEFT_BUTTON, MOUSE_DOWN, 0, 700, 20));
  EXPECT_FALSE(panelTakesMouseDrag(650, 30));
  EXPECT_FALSE(panelTakesSpecialKey(100));
}
