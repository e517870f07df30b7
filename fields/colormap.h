// Colormaps: colors for scalar values, to show a FIELD_2D in the viewer's
// COLOR_FIELD_2D, or to write a scalar result as a color picture.
//
//   COLOR_FIELD_2D picture = colorize(temperature, 0.0f, 100.0f);
//   picture.writePNG("temperature.png");
//
// A value maps to its position s = (value - low) / (high - low) in the given
// range; values outside the range clamp to its ends (a reversed range,
// high < low, reverses the map; with high == low, values below low take the
// low end and the others the high end).
//   VIRIDIS  the perceptually uniform viridis map, from its published
//            256-entry table: dark blue (low) through green to yellow
//            (high). Entry floor(256 s) is used, entry 255 for s = 1, as
//            matplotlib picks them.
//   GRAY     a plain ramp from black to white: (s, s, s), no banding.
// NaN (a NaN value, or a NaN range) shows as colormapNaNColor, magenta
// (1, 0, 1), which neither map produces.
#ifndef COLORMAP_H
#define COLORMAP_H

#include "COLOR_FIELD_2D.h"
#include "FIELD_2D.h"
#include "VEC3F.h"

enum class COLORMAP { VIRIDIS, GRAY };

extern const VEC3F colormapNaNColor;

// Entry i (0 to 255) of the published viridis table.
VEC3F viridisEntry(int i);

// The color of `value` in the range low to high.
VEC3F colormapColor(float value, float low, float high, COLORMAP map = COLORMAP::VIRIDIS);

// Every cell of `values` mapped into `colors`, which takes the size of
// `values` (its array is reused when the size already matches).
void colorize(const FIELD_2D& values, float low, float high, COLOR_FIELD_2D& colors,
              COLORMAP map = COLORMAP::VIRIDIS);
COLOR_FIELD_2D colorize(const FIELD_2D& values, float low, float high,
                        COLORMAP map = COLORMAP::VIRIDIS);

#endif
