// The panel's picture: ImGui's draw data drawn into a texture when it
// changes, and that texture copied into the window on every frame.
#define GL_GLEXT_PROTOTYPES 1
#include "panelPicture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui.h>
#include <imgui_impl_opengl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

template <typename T>
void append(std::vector<unsigned char>& bytes, const T* data, size_t count)
{
  const size_t at = bytes.size();
  bytes.resize(at + sizeof(T) * count);
  if (count > 0) std::memcpy(bytes.data() + at, data, sizeof(T) * count);
}

// Whether everything the draw data draws lies inside the rectangle: one
// window's list (a tooltip or a popup is a list of its own), each command's
// triangles as far as its clip rectangle lets them reach.
bool drawnWithin(const ImDrawData& drawData, float left, float top, float right, float bottom)
{
  if (drawData.CmdListsCount != 1) return false;
  for (int n = 0; n < drawData.CmdListsCount; n++) {
    const ImDrawList& list = *drawData.CmdLists[n];
    for (const ImDrawCmd& command : list.CmdBuffer) {
      if (command.UserCallback != nullptr) return false;
      if (command.ElemCount == 0) continue;
      float x0 = command.ClipRect.z, y0 = command.ClipRect.w;
      float x1 = command.ClipRect.x, y1 = command.ClipRect.y;
      for (unsigned i = 0; i < command.ElemCount; i++) {
        const ImVec2& p = list.VtxBuffer[static_cast<int>(
          command.VtxOffset + list.IdxBuffer[static_cast<int>(command.IdxOffset + i)])].pos;
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
      }
      x0 = std::max(x0, command.ClipRect.x);
      y0 = std::max(y0, command.ClipRect.y);
      x1 = std::min(x1, command.ClipRect.z);
      y1 = std::min(y1, command.ClipRect.w);
      if (x1 <= x0 || y1 <= y0) continue;  // clipped away
      // The smoothed edges of shapes reach up to a pixel out, at no cover
      // there (the picture test checks the pixels around the panel).
      if (x0 < left - 1 || y0 < top - 1 || x1 > right + 1 || y1 > bottom + 1) return false;
    }
  }
  return true;
}

}  // namespace

void drawDataBytes(const ImDrawData& drawData, std::vector<unsigned char>& bytes)
{
  bytes.clear();
  append(bytes, &drawData.CmdListsCount, 1);
  for (int n = 0; n < drawData.CmdListsCount; n++) {
    const ImDrawList& list = *drawData.CmdLists[n];
    const int counts[3] = {list.VtxBuffer.Size, list.IdxBuffer.Size, list.CmdBuffer.Size};
    append(bytes, counts, 3);
    append(bytes, list.VtxBuffer.Data, static_cast<size_t>(list.VtxBuffer.Size));
    append(bytes, list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size));
    for (const ImDrawCmd& command : list.CmdBuffer) {
      const float clip[4] = {command.ClipRect.x, command.ClipRect.y, command.ClipRect.z,
                             command.ClipRect.w};
      append(bytes, clip, 4);
      const ImTextureID texture = command.TextureId;
      append(bytes, &texture, 1);
      const unsigned int numbers[3] = {command.VtxOffset, command.IdxOffset, command.ElemCount};
      append(bytes, numbers, 3);
      const void* callback = reinterpret_cast<const void*>(command.UserCallback);
      append(bytes, &callback, 1);
    }
  }
}

PANEL_PICTURE::~PANEL_PICTURE()
{
  // The GL objects go with the context; a context gone first owns none.
}

void PANEL_PICTURE::release()
{
  if (_framebuffer != 0) glDeleteFramebuffers(1, &_framebuffer);
  if (_renderbuffer != 0) glDeleteRenderbuffers(1, &_renderbuffer);
  if (_texture != 0) glDeleteTextures(1, &_texture);
  _framebuffer = _renderbuffer = _texture = 0;
  _textureWidth = _textureHeight = 0;
  _width = _height = 0;
  _shown.clear();
}

// A framebuffer and a texture of at least width by height pixels; false when
// the context cannot draw into one. ImGui draws into the framebuffer's
// renderbuffer and the picture is copied into the texture: llvmpipe samples
// a texture that is a framebuffer's attachment several times slower than
// one that is not, which would cost more than drawing the panel.
bool PANEL_PICTURE::prepare(int width, int height)
{
  if (_unavailable) return false;
  if (width <= _textureWidth && height <= _textureHeight) return true;
  GLint texture = 0, framebuffer = 0, renderbuffer = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
  if (_texture == 0) glGenTextures(1, &_texture);
  if (_renderbuffer == 0) glGenRenderbuffers(1, &_renderbuffer);
  if (_framebuffer == 0) glGenFramebuffers(1, &_framebuffer);
  // Room to grow: a panel that gains a line needs no new texture.
  const int w = std::max(width, _textureWidth), h = std::max(height + 64, _textureHeight);
  glBindTexture(GL_TEXTURE_2D, _texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindRenderbuffer(GL_RENDERBUFFER, _renderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _renderbuffer);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  if (!complete) {
    release();
    _unavailable = true;
    return false;
  }
  _textureWidth = w;
  _textureHeight = h;
  return true;
}

// Draws the draw data into the framebuffer and copies it into the picture:
// the panel's rectangle at the texture's bottom-left corner, its top row
// highest.
void PANEL_PICTURE::draw(ImDrawData* drawData)
{
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
  GLfloat clearColor[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);

  // The same triangles shifted by whole pixels: the picture's origin is the
  // rectangle's top-left corner.
  const ImVec2 position = drawData->DisplayPos, size = drawData->DisplaySize;
  drawData->DisplayPos = ImVec2(position.x + static_cast<float>(_left),
                                position.y + static_cast<float>(_top));
  drawData->DisplaySize = ImVec2(static_cast<float>(_width), static_cast<float>(_height));
  ImGui_ImplOpenGL2_RenderDrawData(drawData);
  drawData->DisplayPos = position;
  drawData->DisplaySize = size;
  GLint texture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glBindTexture(GL_TEXTURE_2D, _texture);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, _width, _height);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
}

bool PANEL_PICTURE::show(ImDrawData* drawData, int windowWidth, int windowHeight, int left, int top,
                         int width, int height)
{
  drawDataBytes(*drawData, _scratch);
  if (windowWidth == _windowWidth && windowHeight == _windowHeight && left == _left &&
      top == _top && width == _width && height == _height && _scratch == _shown &&
      holdsPicture()) {
    showAgain();
    return false;
  }
  const bool keepable =
    width > 0 && height > 0 && left >= 0 && top >= 0 && left + width <= windowWidth &&
    top + height <= windowHeight &&
    drawnWithin(*drawData, static_cast<float>(left), static_cast<float>(top),
                static_cast<float>(left + width), static_cast<float>(top + height));
  if (!keepable || !prepare(width, height)) {
    // Nothing to keep, or nowhere to keep it: drawn straight.
    _width = _height = 0;
    _shown.clear();
    ImGui_ImplOpenGL2_RenderDrawData(drawData);
    return true;
  }
  _left = left;
  _top = top;
  _width = width;
  _height = height;
  _windowWidth = windowWidth;
  _windowHeight = windowHeight;
  draw(drawData);
  _shown.swap(_scratch);
  showAgain();
  return true;
}

void PANEL_PICTURE::showAgain() const
{
  if (!holdsPicture()) return;
  GLint texture = 0, viewport[4] = {0, 0, 0, 0}, textureMode = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &textureMode);
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, _texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glViewport(0, 0, _windowWidth, _windowHeight);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, _windowWidth, _windowHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  // Texel (i, j) of the picture lands on pixel (left + i, top + height - 1 - j).
  const float s = static_cast<float>(_width) / static_cast<float>(_textureWidth);
  const float t = static_cast<float>(_height) / static_cast<float>(_textureHeight);
  const float x0 = static_cast<float>(_left), y0 = static_cast<float>(_top);
  const float x1 = static_cast<float>(_left + _width), y1 = static_cast<float>(_top + _height);
  glBegin(GL_QUADS);
  glTexCoord2f(0, t);
  glVertex2f(x0, y0);
  glTexCoord2f(0, 0);
  glVertex2f(x0, y1);
  glTexCoord2f(s, 0);
  glVertex2f(x1, y1);
  glTexCoord2f(s, t);
  glVertex2f(x1, y0);
  glEnd();

  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, textureMode);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glPopAttrib();
}
