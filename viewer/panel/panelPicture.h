// PANEL_PICTURE: the exercise panel's last picture, kept in a texture so
// that the frames between two changes of the panel show it again with one
// textured quad, instead of laying out and drawing every widget and glyph
// anew. Under a software renderer a panel drawn on every frame costs about
// half of the viewer's frame; the copy costs a few percent.
//
// The picture is ImGui's draw data drawn into a framebuffer object of the
// panel's size, at the panel's place: the same triangles, the same scissor
// rectangles, shifted by whole pixels. The panel's background is opaque, so
// the picture covers its rectangle completely and is copied without
// blending. Where the context has no framebuffer objects the draw data is
// drawn straight into the window on every frame, as before.
#ifndef PANEL_PICTURE_H
#define PANEL_PICTURE_H

#include <vector>

struct ImDrawData;

class PANEL_PICTURE {
public:
  ~PANEL_PICTURE();

  // Shows `drawData` (ImGui's, for a window of windowWidth by windowHeight
  // pixels) whose first triangles cover the rectangle at (left, top), of
  // width by height pixels, opaquely: redrawn into the picture only when it
  // differs from the draw data the picture holds, then copied into the
  // window. Draw data that draws anything outside the rectangle (a tooltip,
  // a popup) is drawn straight into the window instead, and so is all of it
  // where the context has no framebuffer objects. Returns whether anything
  // was drawn anew.
  bool show(ImDrawData* drawData, int windowWidth, int windowHeight, int left, int top,
            int width, int height);

  // Copies the picture into the window again, as the last show() left it;
  // nothing before the first show().
  void showAgain() const;

  // Whether the picture holds anything to show again.
  bool holdsPicture() const { return _width > 0 && _height > 0; }

  // Drops the picture and its GL objects (the context must be current).
  void release();

private:
  bool prepare(int width, int height);
  void draw(ImDrawData* drawData);

  unsigned _texture = 0, _renderbuffer = 0, _framebuffer = 0;
  int _textureWidth = 0, _textureHeight = 0;
  // The picture's rectangle in the window, GLUT's pixels (y downward).
  int _left = 0, _top = 0, _width = 0, _height = 0;
  int _windowWidth = 0, _windowHeight = 0;
  bool _unavailable = false;   // no framebuffer objects: draw straight
  std::vector<unsigned char> _shown, _scratch;  // the draw data, as bytes
};

// The bytes that tell two ImGui draw data apart for drawing: every list's
// vertices, indices and commands (clip rectangle, texture, counts), in
// order. Equal bytes draw the same picture.
void drawDataBytes(const ImDrawData& drawData, std::vector<unsigned char>& bytes);

#endif
