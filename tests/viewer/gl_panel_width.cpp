// The exercise panel drawn in the viewer's real window keeps one width
// however long its lines grow: a plot's value going from 1 to a number of
// thirteen characters, and its range with it, widens nothing. Its kept
// picture, shown on the frames between two runs of the panel, is exactly
// what ImGui's draw data draws straight into the window.
#include "exercisePanel.h"
#include "window.h"

#include <GL/glut.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>

#include <chrono>
#include <vector>

namespace {

// Draws frames until `done` holds after one, at most for ten seconds.
template <typename DONE>
bool drawFramesUntil(DONE done)
{
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    drawScene();
    drawPanel();
    const bool now = done();
    glutSwapBuffers();
    if (now) return true;
  }
  return false;
}

// Frames as the window draws them until the panel has run four times, for
// ImGui to fit the panel: it sizes a window from what it held the frame
// before. A frame that runs it owes nothing.
void drawFrames()
{
  for (int i = 0; i < 4; i++)
    ASSERT_TRUE(drawFramesUntil([] { return panelRunOwedIn() < 0; })) << "no run came";
}

TEST(PanelWidth, StaysAsLinesChangeLength)
{
  float rate = 0.5f;
  exposeParameter("rate", &rate, 0.0f, 1.0f);
  plotValue("a quantity with a long name", 1.0f);
  drawFrames();
  const PANEL_AREA before = panelArea;
  ASSERT_GT(before.right - before.left, 100.0f);

  plotValue("a quantity with a long name", -1.23456789e+30f);
  plotValue("another", 2.5e-12f);
  drawFrames();
  const PANEL_AREA after = panelArea;
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right);
  // Its height follows its contents: a second plot makes it taller.
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
  // Anchored 10 pixels from the window's right edge.
  EXPECT_EQ(after.right, 790.0f);
  clearPanel();
}

// The window's back buffer over the panel's area and a pixel around it,
// row by row.
std::vector<unsigned char> panelPixels()
{
  const int left = static_cast<int>(panelArea.left) - 1, top = static_cast<int>(panelArea.top) - 1;
  const int width = static_cast<int>(panelArea.right) + 1 - left;
  const int height = static_cast<int>(panelArea.bottom) + 1 - top;
  std::vector<unsigned char> pixels(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(left, 800 - top - height, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

TEST(PanelPicture, KeptPictureIsWhatTheDrawDataDrawsAndFollowsChanges)
{
  float rate = 0.5f;
  exposeParameter("rate", &rate, 0.0f, 1.0f);
  for (int i = 0; i < 100; i++) plotValue("total", static_cast<float>(i % 7));
  drawFrames();

  // A declaration runs the panel at once, and a frame that follows within a
  // thirtieth of a second shows the kept picture, unchanged. A machine too
  // slow for that (a sanitizer's build, under load) tries again: only the
  // order of the frames is checked, never how fast they come.
  std::vector<unsigned char> ran, again;
  bool kept = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!kept && std::chrono::steady_clock::now() < until) {
    exposeParameter("rate", &rate, 0.0f, 1.0f);
    drawScene();
    drawPanel();
    ASSERT_LT(panelRunOwedIn(), 0) << "the frame after a declaration ran the panel";
    ran = panelPixels();
    glutSwapBuffers();
    drawScene();
    drawPanel();
    kept = panelRunOwedIn() >= 0;
    if (kept) again = panelPixels();
    glutSwapBuffers();
  }
  ASSERT_TRUE(kept) << "no frame came within a thirtieth of a second of a run in ten seconds";
  EXPECT_EQ(again, ran) << "the kept picture shown again differs";

  // The same draw data (the last run's: a frame that shows the kept picture
  // lays nothing out) drawn straight over the same scene gives the same
  // pixels as the picture.
  drawScene();
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  EXPECT_EQ(panelPixels(), ran) << "the picture differs from the draw data drawn straight";
  glutSwapBuffers();

  // A new value is not drawn at once, but by the run that the frames owe,
  // within a thirtieth of a second.
  plotValue("total", 1000.0f);
  rate = 0.9f;
  std::vector<unsigned char> shown;
  ASSERT_TRUE(drawFramesUntil([&] {
    shown = panelPixels();
    return panelRunOwedIn() < 0;
  })) << "no run came within ten seconds";
  EXPECT_NE(shown, ran) << "the new value and the slider's place were never drawn";
  clearPanel();
}

}  // namespace
