#include "runtime/commonColorFunctions.h"

constexpr double kComponentScale = 255.0;
constexpr int32_t kComponentMax = 255;

static int32_t ClampComponent(int32_t c) { return c < 0 ? 0 : c > kComponentMax ? kComponentMax : c; }

static int32_t PackColor(int32_t red, int32_t green, int32_t blue) {
  return ClampComponent(red) << 16 | ClampComponent(green) << 8 | ClampComponent(blue);
}

// Truncation toward zero as the x87 conversion does it: a NaN or a product outside the int32
// range yields the integer indefinite, which is below 0 (converting those is undefined in C++).
static int32_t FractionToComponent(double x) {
  double c = x * kComponentScale;
  return ClampComponent(c > -2147483649.0 && c < 2147483648.0 ? int32_t(c) : INT32_MIN);
}

int32_t readColorRed(int32_t color) { return color >> 16 & 0xFF; }
int32_t readColorGreen(int32_t color) { return color >> 8 & 0xFF; }
int32_t readColorBlue(int32_t color) { return color & 0xFF; }

// The x87 keeps intermediates at 80 bits and rounds them to 64 only when it spills them, so the
// same fraction can be two values; a volatile store rounds it once for every use.
static double RoundedToDouble(double x) {
  volatile double rounded = x;
  return rounded;
}

void RGBtoHSV(double r, double g, double b, double* hue, double* saturation, double* value) {
  // A grey must give delta 0 exactly, whichever of its equal components were spilled.
  r = RoundedToDouble(r);
  g = RoundedToDouble(g);
  b = RoundedToDouble(b);
  double larger = g > b ? g : b;
  double smaller = g < b ? g : b;
  double max = r > larger ? r : larger;
  double min = r < smaller ? r : smaller;
  double delta = max - min;
  *value = max;
  *saturation = max != 0.0 ? delta / max : 0.0;
  if (*saturation == 0.0) {
    *hue = 0.0;
    return;
  }
  double h;
  if (r == max)
    h = (g - b) / delta;
  else if (g == max)
    h = (b - r) / delta + 2.0;
  else
    h = (r - g) / delta + 4.0;
  h /= 6.0;
  if (h < 0.0) h += 1.0;
  *hue = h;
}

static void ColorToHSV(int32_t color, double* hue, double* saturation, double* value) {
  RGBtoHSV(readColorRed(color) / kComponentScale, readColorGreen(color) / kComponentScale,
           readColorBlue(color) / kComponentScale, hue, saturation, value);
}

double readColorHue(int32_t color) {
  double h, s, v;
  ColorToHSV(color, &h, &s, &v);
  return h;
}

double readColorSaturation(int32_t color) {
  double h, s, v;
  ColorToHSV(color, &h, &s, &v);
  return s;
}

double readColorValue(int32_t color) {
  double h, s, v;
  ColorToHSV(color, &h, &s, &v);
  return v;
}

double readColorCyan(int32_t color) { return (kComponentMax - readColorRed(color)) / kComponentScale; }
double readColorMagenta(int32_t color) { return (kComponentMax - readColorGreen(color)) / kComponentScale; }
double readColorYellow(int32_t color) { return (kComponentMax - readColorBlue(color)) / kComponentScale; }

int32_t fRGB(double red, double green, double blue) {
  return PackColor(FractionToComponent(red), FractionToComponent(green), FractionToComponent(blue));
}

int32_t RuntimeRGB(int32_t red, int32_t green, int32_t blue) { return PackColor(red, green, blue); }

int32_t RuntimeHSV(double h, double s, double v) {
  if (s == 0.0) {
    int32_t grey = FractionToComponent(v);
    return PackColor(grey, grey, grey);
  }
  if (h >= 1.0 || h < 0.0) h = 0.0;
  // A NaN hue survives the test above and has no sector.
  if (h != h) return 0;
  h *= 6.0;
  int32_t sector = int32_t(h);
  double f = h - sector;
  double p = (1.0 - s) * v;
  double q = (1.0 - s * f) * v;
  double t = (1.0 - (1.0 - f) * s) * v;
  switch (sector) {
    case 0: return fRGB(v, t, p);
    case 1: return fRGB(q, v, p);
    case 2: return fRGB(p, v, t);
    case 3: return fRGB(p, q, v);
    case 4: return fRGB(t, p, v);
    case 5: return fRGB(v, p, q);
    default: return 0;
  }
}

int32_t RuntimeCMY(double c, double m, double y) { return fRGB(1.0 - c, 1.0 - m, 1.0 - y); }
