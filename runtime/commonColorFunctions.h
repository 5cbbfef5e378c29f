#ifndef RUNTIME_COMMONCOLORFUNCTIONS_H
#define RUNTIME_COMMONCOLORFUNCTIONS_H

// Colors are int32 0x00RRGGBB. The readers behind a color's members and the builders behind RGB,
// HSV and CMY; fractions are doubles, a component byte c being c / 255.

#include <stdint.h>

#include "runtime/RuntimeExport.h"

VQ_RUNTIME_EXPORT int32_t readColorRed(int32_t color);
VQ_RUNTIME_EXPORT int32_t readColorGreen(int32_t color);
VQ_RUNTIME_EXPORT int32_t readColorBlue(int32_t color);
VQ_RUNTIME_EXPORT double readColorHue(int32_t color);          // [0, 1): red 0, green 1/3, blue 2/3
VQ_RUNTIME_EXPORT double readColorSaturation(int32_t color);
VQ_RUNTIME_EXPORT double readColorValue(int32_t color);
VQ_RUNTIME_EXPORT double readColorCyan(int32_t color);
VQ_RUNTIME_EXPORT double readColorMagenta(int32_t color);
VQ_RUNTIME_EXPORT double readColorYellow(int32_t color);

VQ_RUNTIME_EXPORT int32_t RuntimeRGB(int32_t red, int32_t green, int32_t blue);   // clamped
VQ_RUNTIME_EXPORT int32_t RuntimeHSV(double hue, double saturation, double value);
VQ_RUNTIME_EXPORT int32_t RuntimeCMY(double cyan, double magenta, double yellow);

void RGBtoHSV(double red, double green, double blue, double* hue, double* saturation, double* value);
// Each fraction times 255, truncated and clamped to a byte.
int32_t fRGB(double red, double green, double blue);

#endif
