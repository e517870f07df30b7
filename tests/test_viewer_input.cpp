// The viewer's input logic driven with numbers, no display: the mouse-to-cell
// mapping, painting, pan and zoom, and the key commands.
#include "TimeStamper.h"
#include "viewer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// Puts every global of the viewer back to its start-up value.
void resetViewer(int fieldX = 100, int fieldY = 100)
{
  field = COLOR_FIELD_2D(fieldX, fieldY);
  xRes = fieldX;
  yRes = fieldY;
  eyeCenter = VEC3F(0.5f, 0.5f, 1.0f);
  centerCameraOnField();
  zoom = 1.0f;
  drawingGrid = drawingValues = captureMovie = animate = false;
  xField = yField = -1;
  xMouse = yMouse = -1;
  mouseButton = mouseState = mouseModifiers = -1;
  movie.reset();
}

// The window position of the center of cell (x, y) at zoom 1 with the
// default camera of a 100 by 100 field: 8 pixels per cell, y downward.
int windowX(int cellX) { return 8 * cellX + 4; }
int windowY(int cellY) { return 800 - (8 * cellY + 4); }

class ViewerInput : public ::testing::Test {
protected:
  void SetUp() override { resetViewer(); }
  void TearDown() override { resetViewer(); }
};

// --- Mapping ----------------------------------------------------------------

struct MappingCase {
  const char* name;
  int fieldX, fieldY;
  float eyeX, eyeY;
  float zoom;
  int x, y;          // window position, GLUT's pixels, y downward
  int cellX, cellY;  // the cell expected under it
};

const MappingCase mappingCases[] = {
  // Default view: 8 pixels per cell, cell (0, 0) at the bottom left.
  {"default center", 100, 100, 0.5f, 0.5f, 1.0f, 404, 396, 50, 50},
  {"default cell 12, 34", 100, 100, 0.5f, 0.5f, 1.0f, 100, 524, 12, 34},
  {"default bottom-left pixel", 100, 100, 0.5f, 0.5f, 1.0f, 0, 799, 0, 0},
  {"default top-left pixel", 100, 100, 0.5f, 0.5f, 1.0f, 0, 0, 0, 99},
  {"default top-right pixel", 100, 100, 0.5f, 0.5f, 1.0f, 799, 0, 99, 99},
  {"default bottom-right pixel", 100, 100, 0.5f, 0.5f, 1.0f, 799, 799, 99, 0},
  // A pixel column counts from its left edge, a pixel row from its top edge
  // (y grows downward): the top pixel row of cell 7 is the line y = 64.
  {"default right pixel column of cell 7", 100, 100, 0.5f, 0.5f, 1.0f, 63, 740, 7, 7},
  {"default top pixel row of cell 7", 100, 100, 0.5f, 0.5f, 1.0f, 60, 736, 7, 8},
  {"default pixel row above cell 7", 100, 100, 0.5f, 0.5f, 1.0f, 60, 737, 7, 7},
  // Panned by 0.1 to the left: the picture starts 80 pixels into the window.
  {"panned left, first cell", 100, 100, 0.4f, 0.5f, 1.0f, 84, 396, 0, 50},
  {"panned left, cell 10", 100, 100, 0.4f, 0.5f, 1.0f, 164, 396, 10, 50},
  {"panned left, pointer left of picture", 100, 100, 0.4f, 0.5f, 1.0f, 40, 396, 0, 50},
  {"camera up", 100, 100, 0.5f, 0.6f, 1.0f, 404, 396, 50, 60},
  {"camera up, bottom of window", 100, 100, 0.5f, 0.6f, 1.0f, 404, 780, 50, 12},
  {"camera down", 100, 100, 0.5f, 0.4f, 1.0f, 404, 396, 50, 40},
  {"camera down, pointer below picture", 100, 100, 0.5f, 0.4f, 1.0f, 404, 780, 50, 0},
  // Zoomed in: 16 pixels per cell around (0.25, 0.25).
  {"zoomed in, first cell", 100, 100, 0.25f, 0.25f, 0.5f, 8, 792, 0, 0},
  {"zoomed in, cell 12, 30", 100, 100, 0.25f, 0.25f, 0.5f, 200, 312, 12, 30},
  // Zoomed out: 4 pixels per cell, the picture in the middle of the window.
  {"zoomed out, center", 100, 100, 0.5f, 0.5f, 2.0f, 402, 398, 50, 50},
  {"zoomed out, left of picture", 100, 100, 0.5f, 0.5f, 2.0f, 100, 398, 0, 50},
  {"zoomed out, right of picture", 100, 100, 0.5f, 0.5f, 2.0f, 700, 398, 99, 50},
  {"zoomed out, above picture", 100, 100, 0.5f, 0.5f, 2.0f, 402, 100, 50, 99},
  {"zoomed out, below picture", 100, 100, 0.5f, 0.5f, 2.0f, 402, 700, 50, 0},
  // Zoom 0: the view has no extent, the fractions are not numbers.
  {"zoom 0", 100, 100, 0.5f, 0.5f, 0.0f, 700, 100, 0, 0},
  {"zoom 0 at the origin", 100, 100, 0.0f, 0.0f, 0.0f, 700, 100, 0, 0},
  // A negative zoom mirrors the view in both axes.
  {"zoom -1", 100, 100, 0.5f, 0.5f, -1.0f, 100, 100, 87, 12},
  {"zoom -1 mirrored corner", 100, 100, 0.5f, 0.5f, -1.0f, 799, 0, 0, 0},
  {"zoom -2 outside", 100, 100, 0.5f, 0.5f, -2.0f, 0, 0, 99, 0},
  // Pointer outside the window on every side.
  {"left of window", 100, 100, 0.5f, 0.5f, 1.0f, -50, 396, 0, 50},
  {"right of window", 100, 100, 0.5f, 0.5f, 1.0f, 900, 396, 99, 50},
  {"above window", 100, 100, 0.5f, 0.5f, 1.0f, 404, -50, 50, 99},
  {"below window", 100, 100, 0.5f, 0.5f, 1.0f, 404, 900, 50, 0},
  // 200 by 100: 4 pixels per cell, the picture from window row 200 to 600.
  {"200x100 cell 150, 60", 200, 100, 0.5f, 0.25f, 1.0f, 602, 358, 150, 60},
  {"200x100 top row", 200, 100, 0.5f, 0.25f, 1.0f, 402, 202, 100, 99},
  {"200x100 above picture", 200, 100, 0.5f, 0.25f, 1.0f, 798, 2, 199, 99},
  {"200x100 below picture", 200, 100, 0.5f, 0.25f, 1.0f, 2, 798, 0, 0},
  // 100 by 200: the picture from window column 200 to 600.
  {"100x200 cell 60, 150", 100, 200, 0.25f, 0.5f, 1.0f, 442, 198, 60, 150},
  {"100x200 right of picture", 100, 200, 0.25f, 0.5f, 1.0f, 798, 198, 99, 150},
  {"100x200 left of picture", 100, 200, 0.25f, 0.5f, 1.0f, 100, 198, 0, 150},
  // A position whose cell index does not fit in an int gives 0, not the
  // edge cell: at zoom 1e7 the world unit is a fraction of a pixel wide.
  {"zoom 1e7 in the window", 100, 100, 0.5f, 0.5f, 1e7f, 800, 400, 99, 50},
  {"zoom 1e7 far right", 100, 100, 0.5f, 0.5f, 1e7f, 8000, 400, 0, 50},
};

TEST_F(ViewerInput, RefreshMouseFieldIndexMapsPositionsToCells)
{
  for (const MappingCase& c : mappingCases) {
    resetViewer(c.fieldX, c.fieldY);
    eyeCenter = VEC3F(c.eyeX, c.eyeY, 1.0f);
    zoom = c.zoom;
    refreshMouseFieldIndex(c.x, c.y);
    EXPECT_EQ(xField, c.cellX) << c.name << ": pointer " << c.x << ", " << c.y;
    EXPECT_EQ(yField, c.cellY) << c.name << ": pointer " << c.x << ", " << c.y;
  }
}

TEST_F(ViewerInput, RefreshMouseFieldIndexStaysInsideTheField)
{
  const int sizes[][2] = {{100, 100}, {200, 100}, {100, 200}, {1, 1}, {1, 37}, {37, 1}};
  const float zooms[] = {1.0f, 0.5f, 3.0f, 1e-6f, 1e-30f, 0.0f, -0.3f, -1.0f, 1e7f, 1e30f,
                         -1e30f, INFINITY, NAN};
  const float eyes[] = {0.5f, -3.0f, 4.0f, 1e20f, -1e20f};
  const int positions[] = {-2147483647 - 1, -100000, -1, 0, 1, 399, 400, 799, 800, 100000,
                           2147483647};
  for (const auto& size : sizes)
    for (float z : zooms)
      for (float e : eyes)
        for (int x : positions)
          for (int y : positions) {
            resetViewer(size[0], size[1]);
            zoom = z;
            eyeCenter = VEC3F(e, -e, 1.0f);
            refreshMouseFieldIndex(x, y);
            ASSERT_TRUE(xField >= 0 && xField < size[0] && yField >= 0 && yField < size[1])
                << size[0] << "x" << size[1] << " zoom " << z << " eye " << e << ", " << -e
                << " pointer " << x << ", " << y << " gave cell " << xField << ", " << yField;
          }
}

TEST_F(ViewerInput, PassiveMotionOnlyTracksTheCell)
{
  glutPassiveMouseMotion(100, 524);
  EXPECT_EQ(xField, 12);
  EXPECT_EQ(yField, 34);
  EXPECT_EQ(xMouse, -1);
  EXPECT_EQ(yMouse, -1);
  EXPECT_EQ(eyeCenter.x, 0.5f);
  EXPECT_EQ(zoom, 1.0f);
  for (int i = 0; i < field.totalCells(); i++) ASSERT_EQ(field[i].x, 0.0f) << "cell " << i;
}

// --- Painting ---------------------------------------------------------------

// The cells whose components differ from `background`, as (x, y) pairs.
std::vector<std::pair<int, int>> changedCells(const VEC3F& background)
{
  std::vector<std::pair<int, int>> cells;
  for (int y = 0; y < field.yRes(); y++)
    for (int x = 0; x < field.xRes(); x++) {
      const VEC3F& c = field(x, y);
      if (c.x != background.x || c.y != background.y || c.z != background.z)
        cells.emplace_back(x, y);
    }
  return cells;
}

using Cells = std::vector<std::pair<int, int>>;

TEST_F(ViewerInput, ShiftClickPaintsOneCellRed)
{
  const VEC3F background(0.2f, 0.3f, 0.4f);
  field = 0.0f;
  for (int i = 0; i < field.totalCells(); i++) field[i] = background;

  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT, windowX(12), windowY(34));
  EXPECT_EQ(changedCells(background), (Cells{{12, 34}}));
  EXPECT_EQ(field(12, 34).x, 1.0f);
  EXPECT_EQ(field(12, 34).y, 0.3f);
  EXPECT_EQ(field(12, 34).z, 0.4f);
  EXPECT_EQ(xField, 12);
  EXPECT_EQ(yField, 34);
  // A painting press is not a position that pan and zoom measure from.
  EXPECT_EQ(xMouse, -1);
  EXPECT_EQ(yMouse, -1);
  EXPECT_EQ(mouseButton, MOUSE_LEFT_BUTTON);
  EXPECT_EQ(mouseState, MOUSE_DOWN);
  EXPECT_EQ(mouseModifiers, MOUSE_ACTIVE_SHIFT);
}

TEST_F(ViewerInput, PaintingSetsOnlyTheRedComponent)
{
  struct {
    VEC3F before, after;
  } cases[] = {
    {VEC3F(0, 0, 0), VEC3F(1, 0, 0)},
    {VEC3F(1, 1, 1), VEC3F(1, 1, 1)},
    {VEC3F(-2, 0.5f, 7), VEC3F(1, 0.5f, 7)},
  };
  for (const auto& c : cases) {
    field(3, 4) = c.before;
    mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT, windowX(3), windowY(4));
    EXPECT_EQ(field(3, 4).x, c.after.x);
    EXPECT_EQ(field(3, 4).y, c.after.y);
    EXPECT_EQ(field(3, 4).z, c.after.z);
  }
}

TEST_F(ViewerInput, ShiftWithOtherModifiersStillPaints)
{
  const int ctrlAndAlt = 2 | 4;
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT | ctrlAndAlt, windowX(5),
                   windowY(6));
  EXPECT_EQ(changedCells(VEC3F(0)), (Cells{{5, 6}}));
}

TEST_F(ViewerInput, ShiftDragPaintsOnlyTheCellsUnderMotionEvents)
{
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT, windowX(10), windowY(10));
  // Jumps of several cells: the cells in between stay black.
  glutMouseMotion(windowX(14), windowY(10));
  glutMouseMotion(windowX(20), windowY(13));
  glutMouseMotion(windowX(20), windowY(13));
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_UP, MOUSE_ACTIVE_SHIFT, windowX(20), windowY(13));

  EXPECT_EQ(changedCells(VEC3F(0)), (Cells{{10, 10}, {14, 10}, {20, 13}}));
  EXPECT_EQ(eyeCenter.x, 0.5f);
  EXPECT_EQ(eyeCenter.y, 0.5f);
  EXPECT_EQ(zoom, 1.0f);
}

TEST_F(ViewerInput, ShiftDragOffThePicturePaintsTheEdgeCell)
{
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT, windowX(50), windowY(50));
  glutMouseMotion(-300, windowY(50));
  glutMouseMotion(windowX(50), -300);
  EXPECT_EQ(changedCells(VEC3F(0)), (Cells{{0, 50}, {50, 50}, {50, 99}}));
}

TEST_F(ViewerInput, PlainLeftDragPansWithoutPainting)
{
  // Shift pressed during the drag is not seen: modifiers are sampled at the
  // button event only, and the motion callback has none.
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, 0, 400, 400);
  glutMouseMotion(450, 400);
  glutMouseMotion(500, 400);
  EXPECT_EQ(changedCells(VEC3F(0)), Cells{});
  EXPECT_FLOAT_EQ(eyeCenter.x, 0.4f);
  EXPECT_EQ(xMouse, 500);
}

TEST_F(ViewerInput, ReleasingShiftDuringAPaintingDragKeepsPainting)
{
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT, windowX(1), windowY(1));
  // The release of the shift key is no button event: nothing records it.
  glutMouseMotion(windowX(2), windowY(1));
  EXPECT_EQ(changedCells(VEC3F(0)), (Cells{{1, 1}, {2, 1}}));
  EXPECT_EQ(eyeCenter.x, 0.5f);
}

TEST_F(ViewerInput, PaintingUsesTheFieldsOwnRowLength)
{
  resetViewer(200, 100);
  // Cell (150, 60) of the 200 by 100 field, window position from the table.
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT, 602, 358);
  EXPECT_EQ(changedCells(VEC3F(0)), (Cells{{150, 60}}));
  EXPECT_EQ(field.data()[60 * 200 + 150].x, 1.0f);
}

TEST_F(ViewerInput, PaintingAFieldThatShrankBehindTheViewerStops)
{
  // Exercise code that resizes the field must copy its size into xRes and
  // yRes; if it does not, painting stops on a report instead of writing past
  // the cells.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  resetViewer(100, 100);
  field.resizeAndWipe(10, 10);
  EXPECT_DEATH(mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT, 790, 10),
               "viewerInput.cpp:[0-9]+: paintMouseCell: Assertion `xField >= 0 && xField < "
               "field.xRes\\(\\)");
}

// --- Pan and zoom -------------------------------------------------------------

TEST_F(ViewerInput, LeftDragOfHundredPixelsPansByATenth)
{
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, 0, 400, 400);
  glutMouseMotion(500, 400);
  EXPECT_EQ(eyeCenter.x, 0.5f - 100 * 0.001f);
  EXPECT_FLOAT_EQ(eyeCenter.x, 0.4f);
  EXPECT_EQ(eyeCenter.y, 0.5f);
  EXPECT_EQ(zoom, 1.0f);
  // The picture moved 80 pixels to the right: cell 0 now starts at pixel 80.
  refreshMouseFieldIndex(84, 400);
  EXPECT_EQ(xField, 0);
  refreshMouseFieldIndex(484, 400);
  EXPECT_EQ(xField, 50);

  // Dragging down moves the picture down.
  glutMouseMotion(500, 500);
  EXPECT_FLOAT_EQ(eyeCenter.x, 0.4f);
  EXPECT_FLOAT_EQ(eyeCenter.y, 0.6f);
}

TEST_F(ViewerInput, PanStepsAreMeasuredFromTheLastEvent)
{
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, 0, 400, 400);
  for (int x = 410; x <= 500; x += 10) glutMouseMotion(x, 400);
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_UP, 0, 500, 400);
  EXPECT_NEAR(eyeCenter.x, 0.4f, 1e-6f);
  EXPECT_EQ(xMouse, 500);
  // A new drag starts where its press was, not where the last one ended.
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, 0, 100, 100);
  glutMouseMotion(50, 100);
  EXPECT_NEAR(eyeCenter.x, 0.45f, 1e-6f);
}

TEST_F(ViewerInput, RightDragZoomsAndGoesThroughZeroToNegative)
{
  mouseButtonEvent(MOUSE_RIGHT_BUTTON, MOUSE_DOWN, 0, 400, 400);
  glutMouseMotion(400, 500);
  EXPECT_FLOAT_EQ(zoom, 0.9f);
  EXPECT_EQ(eyeCenter.x, 0.5f);
  EXPECT_EQ(eyeCenter.y, 0.5f);
  // Horizontal motion does not zoom.
  glutMouseMotion(700, 500);
  EXPECT_FLOAT_EQ(zoom, 0.9f);
  // Dragging up makes the view larger.
  glutMouseMotion(700, 300);
  EXPECT_FLOAT_EQ(zoom, 1.1f);

  // On down to zoom 0 and below; the picking stays inside the field.
  for (int y = 300; y <= 2400; y += 50) {
    glutMouseMotion(400, y);
    refreshMouseFieldIndex(123, 456);
    ASSERT_TRUE(xField >= 0 && xField < 100 && yField >= 0 && yField < 100)
        << "zoom " << zoom << " gave cell " << xField << ", " << yField;
  }
  EXPECT_NEAR(zoom, -1.0f, 1e-5f);
  EXPECT_EQ(changedCells(VEC3F(0)), Cells{});
}

TEST_F(ViewerInput, PanAndZoomDragsKeepTheTrackedCell)
{
  refreshMouseFieldIndex(windowX(7), windowY(8));
  mouseButtonEvent(MOUSE_LEFT_BUTTON, MOUSE_DOWN, 0, 400, 400);
  glutMouseMotion(600, 600);
  mouseButtonEvent(MOUSE_RIGHT_BUTTON, MOUSE_DOWN, 0, 400, 400);
  glutMouseMotion(600, 600);
  EXPECT_EQ(xField, 7);
  EXPECT_EQ(yField, 8);
}

TEST_F(ViewerInput, MiddleDragOnlyTracksThePosition)
{
  mouseButtonEvent(MOUSE_MIDDLE_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT, 400, 400);
  glutMouseMotion(500, 600);
  EXPECT_EQ(eyeCenter.x, 0.5f);
  EXPECT_EQ(eyeCenter.y, 0.5f);
  EXPECT_EQ(zoom, 1.0f);
  EXPECT_EQ(xMouse, 500);
  EXPECT_EQ(yMouse, 600);
  EXPECT_EQ(changedCells(VEC3F(0)), Cells{});
}

TEST_F(ViewerInput, ButtonEventsRecordWhatTheyWere)
{
  struct {
    int button, state, modifiers;
  } events[] = {
    {MOUSE_RIGHT_BUTTON, MOUSE_DOWN, MOUSE_ACTIVE_SHIFT},
    {MOUSE_RIGHT_BUTTON, MOUSE_UP, 0},
    {MOUSE_LEFT_BUTTON, MOUSE_UP, MOUSE_ACTIVE_SHIFT},
    {3, MOUSE_DOWN, 0},
  };
  int position = 10;
  for (const auto& e : events) {
    mouseButtonEvent(e.button, e.state, e.modifiers, position, position + 1);
    EXPECT_EQ(mouseButton, e.button);
    EXPECT_EQ(mouseState, e.state);
    EXPECT_EQ(mouseModifiers, e.modifiers);
    EXPECT_EQ(xMouse, position) << "button " << e.button << " state " << e.state;
    EXPECT_EQ(yMouse, position + 1);
    position += 10;
  }
  // A shift release of the left button is no painting event.
  EXPECT_EQ(changedCells(VEC3F(0)), Cells{});
}

// --- Readout ------------------------------------------------------------------

TEST_F(ViewerInput, CellReadoutText)
{
  field(12, 34) = VEC3F(1, 0, 0.5f);
  xField = 12;
  yField = 34;
  EXPECT_EQ(cellReadoutText(), "(12, 34) = (1.000000 0.000000 0.500000)");

  field(0, 99) = VEC3F(-0.25f, 1234567.0f, 1e-7f);
  xField = 0;
  yField = 99;
  EXPECT_EQ(cellReadoutText(), "(0, 99) = (-0.250000 1234567.000000 0.000000)");

  field(1, 2) = VEC3F(3e38f, 0, 0);
  xField = 1;
  yField = 2;
  char expected[128];
  std::snprintf(expected, sizeof expected, "(1, 2) = (%f 0.000000 0.000000)", 3e38f);
  EXPECT_EQ(cellReadoutText(), expected);
}

TEST_F(ViewerInput, ReadoutNeedsACellOfTheField)
{
  EXPECT_FALSE(mouseCellIsValid()) << "before the first mapping";
  refreshMouseFieldIndex(400, 400);
  EXPECT_TRUE(mouseCellIsValid());
  // A smaller field put in place under the pointer (as key 'r' does) leaves
  // the old cell outside it.
  xField = 99;
  field = COLOR_FIELD_2D(64, 32);
  xRes = 64;
  yRes = 32;
  EXPECT_FALSE(mouseCellIsValid());
}

// --- Keys ---------------------------------------------------------------------

const char* const banner =
    "=============================================================== \n"
    " Color field viewer code for Vellmor \n"
    "=============================================================== \n"
    " q           - quit\n"
    " v           - type the value of the cell under the mouse\n"
    " g           - throw a grid over everything\n"
    " a           - start/stop animation\n"
    " m           - start/stop capturing a movie\n"
    " r           - read in a PNG file \n"
    " w           - write out a PNG file \n"
    " left mouse  - pan around\n"
    " right mouse - zoom in and out \n"
    " shift left mouse - draw on the grid \n";

TEST_F(ViewerInput, QuestionMarkPrintsTheBannerEachTime)
{
  testing::internal::CaptureStdout();
  glutKeyboard('?', 5, 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), banner);

  testing::internal::CaptureStdout();
  printCommands();
  printCommands();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(banner) + banner);
}

TEST_F(ViewerInput, BannerLinesHaveTheirDashInColumnFourteen)
{
  std::vector<std::string> lines;
  std::string text(banner);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], std::string(63, '=') + " ");
  EXPECT_EQ(lines[2], lines[0]);
  for (int i = 3; i <= 11; i++) EXPECT_EQ(lines[i][13], '-') << "line " << i + 1;
  for (int i = 0; i < 13; i++) {
    const bool trailingBlank = i <= 2 || i == 8 || i == 9 || i == 11 || i == 12;
    EXPECT_EQ(lines[i].back() == ' ', trailingBlank) << "line " << i + 1;
  }
}

struct Toggle {
  unsigned char key;
  bool* flag;
};

TEST_F(ViewerInput, KeysToggleTheirFlagAndNothingElse)
{
  const Toggle toggles[] = {{'a', &animate}, {'g', &drawingGrid}, {'v', &drawingValues}};
  for (const Toggle& t : toggles) {
    resetViewer();
    bool* flags[] = {&animate, &drawingGrid, &drawingValues, &captureMovie};
    for (int press = 1; press <= 2; press++) {
      testing::internal::CaptureStdout();
      glutKeyboard(t.key, 0, 0);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "key " << t.key;
      for (bool* f : flags)
        EXPECT_EQ(*f, f == t.flag && press == 1) << "key " << t.key << " press " << press;
    }
  }
}

// The parts of the viewer's state that a key could change.
struct ViewerState {
  float eyeX, eyeY, viewZoom;
  bool grid, values, capture, animation;
  int fieldX, fieldY, cellX, cellY;
  int frames;
  bool operator==(const ViewerState& o) const
  {
    return eyeX == o.eyeX && eyeY == o.eyeY && viewZoom == o.viewZoom && grid == o.grid &&
           values == o.values && capture == o.capture && animation == o.animation &&
           fieldX == o.fieldX && fieldY == o.fieldY && cellX == o.cellX && cellY == o.cellY &&
           frames == o.frames;
  }
};

ViewerState viewerStateNow()
{
  return {eyeCenter.x, eyeCenter.y, ::zoom, drawingGrid, drawingValues, captureMovie, ::animate,
          ::xRes, ::yRes, ::xField, ::yField, movie.totalFrames()};
}

TEST_F(ViewerInput, KeysWithoutACommandDoNothing)
{
  const std::string commands = "?agmqrvw";
  field(3, 3) = VEC3F(0.5f);
  refreshMouseFieldIndex(100, 100);
  const ViewerState before = viewerStateNow();
  for (int key = 0; key < 256; key++) {
    if (commands.find(static_cast<char>(key)) != std::string::npos) continue;
    testing::internal::CaptureStdout();
    glutKeyboard(static_cast<unsigned char>(key), 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "key " << key;
    EXPECT_TRUE(viewerStateNow() == before) << "key " << key;
  }
  EXPECT_EQ(field(3, 3).x, 0.5f);
  EXPECT_EQ(changedCells(VEC3F(0)), (Cells{{3, 3}}));
}

TEST_F(ViewerInput, SpecialKeysDoNothing)
{
  const ViewerState before = viewerStateNow();
  testing::internal::CaptureStdout();
  for (int key = 0; key < 512; key++) glutSpecial(key, 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(viewerStateNow() == before);
}

TEST(ViewerInputDeathTest, QuitEndsTheProcessWithStatusZero)
{
  EXPECT_EXIT(glutKeyboard('q', 0, 0), ::testing::ExitedWithCode(0), "");
}

// Key commands that read and write files run in a fresh directory of their
// own: the names are fixed and relative to the working directory.
class ViewerFileKeys : public ViewerInput {
protected:
  void SetUp() override
  {
    ViewerInput::SetUp();
    _home = std::filesystem::current_path();
    char pattern[] = "/tmp/viewer_keys_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    _dir = pattern;
    std::filesystem::current_path(_dir);
  }
  void TearDown() override
  {
    std::filesystem::current_path(_home);
    std::filesystem::remove_all(_dir);
    ViewerInput::TearDown();
  }
  std::vector<std::string> files() const
  {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(_dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path _home, _dir;
};

// A field whose every cell has its own color, in steps of 1/255 so that it
// survives 8-bit files exactly.
COLOR_FIELD_2D distinctField(int xs, int ys)
{
  COLOR_FIELD_2D f(xs, ys);
  for (int y = 0; y < ys; y++)
    for (int x = 0; x < xs; x++)
      f(x, y) = VEC3F((x * 3 % 256) / 255.0f, (y * 5 % 256) / 255.0f, ((x + y) % 256) / 255.0f);
  return f;
}

TEST_F(ViewerFileKeys, ReadKeyTakesThePicturesSizeAndKeepsTheCamera)
{
  const COLOR_FIELD_2D picture = distinctField(64, 32);
  testing::internal::CaptureStdout();
  COLOR_FIELD_2D(picture).writePNG("input.png");
  testing::internal::GetCapturedStdout();
  eyeCenter = VEC3F(0.3f, 0.7f, 1.0f);
  zoom = 1.25f;

  testing::internal::CaptureStdout();
  glutKeyboard('r', 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(xRes, 64);
  EXPECT_EQ(yRes, 32);
  ASSERT_EQ(field.xRes(), 64);
  ASSERT_EQ(field.yRes(), 32);
  EXPECT_EQ(eyeCenter.x, 0.3f);
  EXPECT_EQ(eyeCenter.y, 0.7f);
  EXPECT_EQ(zoom, 1.25f);
  for (int i = 0; i < picture.totalCells(); i++) {
    ASSERT_EQ(field[i].x, picture[i].x) << "cell " << i;
    ASSERT_EQ(field[i].y, picture[i].y) << "cell " << i;
    ASSERT_EQ(field[i].z, picture[i].z) << "cell " << i;
  }

  // The mouse now maps into the new size: the 64 by 32 picture is 1 wide
  // and 0.5 high, 12.5 pixels per cell at zoom 1 around (0.5, 0.5).
  eyeCenter = VEC3F(0.5f, 0.5f, 1.0f);
  zoom = 1.0f;
  refreshMouseFieldIndex(799, 401);
  EXPECT_EQ(xField, 63);
  EXPECT_EQ(yField, 31);
  refreshMouseFieldIndex(799, 100);
  EXPECT_EQ(yField, 31) << "above the picture";
}

// A 2 by 1 palette PNG, as Pillow writes it.
const unsigned char palettePng[] = {
  0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
  0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00, 0xce, 0xec, 0xed, 0xc9, 0x00,
  0x00, 0x00, 0x06, 0x50, 0x4c, 0x54, 0x45, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0x6c, 0xa1, 0xfd, 0x8e,
  0x00, 0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x70, 0x00, 0x00, 0x00, 0x42, 0x00,
  0x41, 0x29, 0x37, 0xf4, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

void writeBytes(const char* name, const std::string& bytes)
{
  std::FILE* file = std::fopen(name, "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

TEST_F(ViewerFileKeys, ReadKeyKeepsTheSessionWhenInputPngCannotBeRead)
{
  // A picture that does fit, cut short: libpng fails inside the image data.
  testing::internal::CaptureStdout();
  distinctField(40, 30).writePNG("whole.png");
  testing::internal::GetCapturedStdout();
  std::string whole;
  {
    std::FILE* file = std::fopen("whole.png", "rb");
    ASSERT_NE(file, nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) whole.append(buffer, n);
    std::fclose(file);
  }
  const std::string reading = " Reading in PNG file input.png\n";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string output;  // a regular expression
  };
  const Case cases[] = {
    {"missing", [] {}, reading + "\\[read_png_file\\] File input.png could not be opened for reading\n"},
    {"a folder", [] { std::filesystem::create_directory("input.png"); },
     reading + "\\[read_png_file\\] File input.png is a folder, not a regular file\n"},
    {"palette",
     [] { writeBytes("input.png", std::string(reinterpret_cast<const char*>(palettePng), sizeof palettePng)); },
     reading + "COLOR_FIELD_2D\\.cpp tryReadPNG [0-9]+ : \n PNG color type is unsupported! \n"},
    {"cut short", [&] { writeBytes("input.png", whole.substr(0, whole.size() / 2)); },
     reading + "\\[read_png_file\\] Error during read_image\n"},
    {"not a PNG", [] { writeBytes("input.png", "P6\n1 1\n255\nabc"); },
     reading + "\\[read_png_file\\] File input.png is not recognized as a PNG file\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all("input.png");
    c.make();
    resetViewer(64, 48);
    field = distinctField(64, 48);
    const COLOR_FIELD_2D before(field);
    const VEC3F* cells = field.data();
    eyeCenter = VEC3F(0.3f, 0.7f, 1.0f);
    zoom = 1.25f;
    drawingGrid = true;

    testing::internal::CaptureStdout();
    glutKeyboard('r', 0, 0);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(output, std::regex(c.output))) << c.name << ": " << output;
    EXPECT_EQ(xRes, 64) << c.name;
    EXPECT_EQ(yRes, 48) << c.name;
    ASSERT_EQ(field.xRes(), 64) << c.name;
    ASSERT_EQ(field.yRes(), 48) << c.name;
    EXPECT_EQ(field.data(), cells) << c.name << ": the field keeps its array";
    for (int i = 0; i < field.totalCells(); i++)
      ASSERT_TRUE(field[i].x == before[i].x && field[i].y == before[i].y && field[i].z == before[i].z)
          << c.name << ": cell " << i;
    EXPECT_EQ(eyeCenter.x, 0.3f) << c.name;
    EXPECT_EQ(eyeCenter.y, 0.7f) << c.name;
    EXPECT_EQ(zoom, 1.25f) << c.name;
    EXPECT_TRUE(drawingGrid) << c.name;
  }
}

TEST_F(ViewerFileKeys, WriteKeyWritesTheFieldUnderTheCurrentSecond)
{
  field = distinctField(100, 100);
  field(3, 4) = VEC3F(1, 0, 0);
  const long long before = std::time(nullptr);
  testing::internal::CaptureStdout();
  glutKeyboard('w', 0, 0);
  const std::string output = testing::internal::GetCapturedStdout();
  const long long after = std::time(nullptr);

  const std::vector<std::string> names = files();
  ASSERT_EQ(names.size(), 1u);
  long long seconds = -1;
  char tail[8] = "";
  ASSERT_EQ(std::sscanf(names[0].c_str(), "output_%lld%7s", &seconds, tail), 2) << names[0];
  EXPECT_EQ(std::string(tail), ".png") << names[0];
  EXPECT_EQ(names[0], outputPictureName(seconds));
  EXPECT_TRUE(seconds >= before && seconds <= after) << names[0];
  EXPECT_EQ(output, " Writing out PNG file " + names[0] + "\n");

  COLOR_FIELD_2D back;
  testing::internal::CaptureStdout();
  back.readPNG(names[0]);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(back.xRes(), 100);
  ASSERT_EQ(back.yRes(), 100);
  for (int i = 0; i < back.totalCells(); i++) {
    ASSERT_EQ(back[i].x, field[i].x) << "cell " << i;
    ASSERT_EQ(back[i].y, field[i].y) << "cell " << i;
    ASSERT_EQ(back[i].z, field[i].z) << "cell " << i;
  }
}

// Stream facts of a movie file as ffprobe reports them.
std::string probeMovie(const std::string& path)
{
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,r_frame_rate,nb_frames,nb_read_frames -of "
      "default=noprint_wrappers=1 " + path + " 2>&1";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

// A frame as OpenGL delivers it: bottom row first, packed RGB.
std::vector<unsigned char> flatFrame(int width, int height, unsigned char level)
{
  return std::vector<unsigned char>(3 * static_cast<size_t>(width) * height, level);
}

TEST_F(ViewerFileKeys, MovieKeyStartsAndEndsACapture)
{
  testing::internal::CaptureStdout();
  glutKeyboard('m', 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Starting to capture movie. \n");
  EXPECT_TRUE(captureMovie);
  EXPECT_EQ(files(), std::vector<std::string>{});

  // Seven display passes' worth of frames.
  for (int f = 0; f < 7; f++) movie.addFrame(flatFrame(64, 48, 30 * f).data(), 64, 48);

  testing::internal::CaptureStdout();
  glutKeyboard('m', 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Writing movie movie.mov... done.\n");
  EXPECT_FALSE(captureMovie);
  EXPECT_EQ(movie.totalFrames(), 0);
  EXPECT_EQ(movie.width(), -1);
  EXPECT_EQ(movie.height(), -1);
  EXPECT_EQ(movie.jpegBytes(), 0u);
  EXPECT_EQ(files(), std::vector<std::string>{"movie.mov"});
  EXPECT_EQ(probeMovie("movie.mov"),
            "codec_name=mjpeg\nwidth=64\nheight=48\nr_frame_rate=30/1\nnb_frames=7\n"
            "nb_read_frames=7\n");

  // The next capture takes its size anew and replaces the file.
  testing::internal::CaptureStdout();
  glutKeyboard('m', 0, 0);
  for (int f = 0; f < 3; f++) movie.addFrame(flatFrame(32, 16, 200).data(), 32, 16);
  glutKeyboard('m', 0, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(files(), std::vector<std::string>{"movie.mov"});
  EXPECT_EQ(probeMovie("movie.mov"),
            "codec_name=mjpeg\nwidth=32\nheight=16\nr_frame_rate=30/1\nnb_frames=3\n"
            "nb_read_frames=3\n");
}

// A write that fails (here into a FIFO that no process reads) keeps the
// frames, and the next 'm' writes them instead of starting a capture; a
// capture that took no frame leaves the earlier movie.mov alone.
TEST_F(ViewerFileKeys, MovieKeyKeepsACaptureWhoseWriteFailed)
{
  ASSERT_EQ(mkfifo("movie.mov", 0600), 0);
  testing::internal::CaptureStdout();
  glutKeyboard('m', 0, 0);
  for (int f = 0; f < 4; f++) movie.addFrame(flatFrame(32, 16, 50 * f).data(), 32, 16);
  glutKeyboard('m', 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Starting to capture movie. \n"
            " Writing movie movie.mov... no process reads the FIFO: nothing written.\n"
            " The capture's 4 frames are kept: press 'm' to write them again (after freeing"
            " space on a full disk, say).\n");
  EXPECT_FALSE(captureMovie);
  EXPECT_EQ(movie.totalFrames(), 4);

  std::filesystem::remove("movie.mov");
  testing::internal::CaptureStdout();
  glutKeyboard('m', 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " Writing movie movie.mov... done.\n");
  EXPECT_FALSE(captureMovie);
  EXPECT_EQ(movie.totalFrames(), 0);
  EXPECT_EQ(probeMovie("movie.mov"),
            "codec_name=mjpeg\nwidth=32\nheight=16\nr_frame_rate=30/1\nnb_frames=4\n"
            "nb_read_frames=4\n");

  const std::uintmax_t size = std::filesystem::file_size("movie.mov");
  testing::internal::CaptureStdout();
  glutKeyboard('m', 0, 0);
  glutKeyboard('m', 0, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " Starting to capture movie. \n"
            " Writing movie movie.mov... no frame was captured: nothing written.\n");
  EXPECT_FALSE(captureMovie);
  EXPECT_EQ(std::filesystem::file_size("movie.mov"), size);
  EXPECT_EQ(files(), std::vector<std::string>{"movie.mov"});
}

TEST_F(ViewerFileKeys, QuitDuringACaptureWritesNoMovie)
{
  captureMovie = true;
  movie.addFrame(flatFrame(8, 8, 100).data(), 8, 8);
  // The death test forks, and a child has only this thread: a frame that a
  // compressing thread still held at the fork would be lost in the child.
  // The real program quits with its compressing threads alive.
  ASSERT_EQ(movie.totalFrames(), 1);
  EXPECT_EXIT(glutKeyboard('q', 0, 0), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST(TimeStamper, StartsEmptyAndCollectsPiecesInOrder)
{
  TimeStamper stamper;
  EXPECT_EQ(stamper.str(), "");
  stamper << "output" << "_" << 1700000000L << ".png";
  EXPECT_EQ(stamper.str(), "output_1700000000.png");
}

TEST(TimeStamper, OutputPictureNameIsTheDecimalSeconds)
{
  EXPECT_EQ(outputPictureName(1700000000), "output_1700000000.png");
  EXPECT_EQ(outputPictureName(0), "output_0.png");
  // Past 2038: a 64-bit count of seconds.
  EXPECT_EQ(outputPictureName(4102444800LL), "output_4102444800.png");
}

}  // namespace
