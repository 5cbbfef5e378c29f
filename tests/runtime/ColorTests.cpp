// Color components, HSV and CMY readers, and the builders.

#include <gtest/gtest.h>

#include "runtime/MathRuntime.h"
#include "runtime/commonColorFunctions.h"

namespace {

// Red is bits 16 to 23, green 8 to 15 and blue 0 to 7. The cases with the top bit set are negative
// as int32_t, and their red must still come out as 0 to 255 rather than sign-extended.
TEST(Colors, ByteComponentsIgnoreTheTopByte) {
  struct Case {
    int32_t color, red, green, blue;
  } const cases[] = {
      {0xFF8040, 255, 128, 64},
      {int32_t(0xAAFF8040), 255, 128, 64},
      {int32_t(0xFFFFFFFF), 255, 255, 255},
      {0x000000, 0, 0, 0},
  };
  for (Case const& k : cases) {
    EXPECT_EQ(readColorRed(k.color), k.red) << std::hex << k.color;
    EXPECT_EQ(readColorGreen(k.color), k.green) << std::hex << k.color;
    EXPECT_EQ(readColorBlue(k.color), k.blue) << std::hex << k.color;
  }
}

// Hue is a fraction of the circle, with the pure and mixed colors one sixth apart. Saturation is
// (max - min) / max, so 0xFF8080 gives 127 / 255. Grey has no spread and black has a maximum of 0;
// both would divide by zero in the plain formulas and are expected to give 0. Cyan, magenta and
// yellow are each 1 minus red, green or blue over 255.
TEST(Colors, HueSaturationValueAndCyanMagentaYellow) {
  struct Case {
    char const* what;
    double actual, expected;
  } const cases[] = {
      {"hue of red", readColorHue(0xFF0000), 0},
      {"hue of green", readColorHue(0x00FF00), 1.0 / 3},
      {"hue of blue", readColorHue(0x0000FF), 2.0 / 3},
      {"hue of magenta", readColorHue(0xFF00FF), 5.0 / 6},
      {"hue of yellow", readColorHue(0xFFFF00), 1.0 / 6},
      {"hue of grey", readColorHue(0x808080), 0},
      {"saturation of grey", readColorSaturation(0x808080), 0},
      {"value of grey", readColorValue(0x808080), 128 / 255.0},
      {"value of black", readColorValue(0x000000), 0},
      {"saturation of black", readColorSaturation(0x000000), 0},
      {"saturation of 0xFF8080", readColorSaturation(0xFF8080), (255 - 128) / 255.0},
      {"cyan of 0x00FFFF", readColorCyan(0x00FFFF), 1.0},
      {"cyan of white", readColorCyan(0xFFFFFF), 0},
      {"magenta of 0xFF40FF", readColorMagenta(0xFF40FF), (255 - 64) / 255.0},
      {"yellow of 0x123400", readColorYellow(0x123400), 1.0},
  };
  for (Case const& k : cases) EXPECT_DOUBLE_EQ(k.actual, k.expected) << k.what;
}

// For HSV(0.75, 0.5, 1), 0.75 * 6 = 4.5 gives sector 4 and fraction 0.5. Blue is full, green is 1
// - 0.5 = 0.5, and red is 1 - 0.5 * 0.5 = 0.75. Scaled by 255 and truncated they are 255, 127 and
// 191, hence 0xBF7FFF. In fRGB, 1.2 scales to 306 and clamps to 255, but 1e10 overflows the
// conversion and ends at 0.
TEST(Colors, Builders) {
  double const nan = NaN();
  struct Case {
    char const* what;
    int32_t actual, expected;
  } const cases[] = {
      {"RGB(300, -5, 128) clamps", RuntimeRGB(300, -5, 128), 0xFF0080},
      {"RGB(1, 2, 3)", RuntimeRGB(1, 2, 3), 0x010203},
      {"HSV(0.5, 0, 0.5): grey by truncation", RuntimeHSV(0.5, 0, 0.5), 0x7F7F7F},
      {"HSV(1.0, 1, 1): hue 1 counts as 0", RuntimeHSV(1.0, 1, 1), 0xFF0000},
      {"HSV(-0.2, 1, 1): below 0 counts as 0", RuntimeHSV(-0.2, 1, 1), 0xFF0000},
      {"HSV(0.5, 1, 1): sector 3, f 0", RuntimeHSV(0.5, 1, 1), 0x00FFFF},
      // Hues whose sector and fraction are exact whatever precision the x87 keeps.
      {"HSV(0.25, 1, 1): sector 1, f 0.5", RuntimeHSV(0.25, 1, 1), 0x7FFF00},
      {"HSV(0.75, 1, 1): sector 4, f 0.5", RuntimeHSV(0.75, 1, 1), 0x7F00FF},
      {"HSV(0.75, 0.5, 1): sector 4", RuntimeHSV(0.75, 0.5, 1), 0xBF7FFF},
      {"HSV(NaN, 1, 1): no sector", RuntimeHSV(nan, 1, 1), 0},
      {"HSV(NaN, 0, 1): grey, the hue unread", RuntimeHSV(nan, 0, 1), 0xFFFFFF},
      {"HSV(0, 0, NaN): a NaN value counts as below 0", RuntimeHSV(0, 0, nan), 0},
      {"HSV(0, 0, 2): clamped", RuntimeHSV(0, 0, 2), 0xFFFFFF},
      {"CMY(0, 0, 0)", RuntimeCMY(0, 0, 0), 0xFFFFFF},
      {"CMY(1, 1, 1)", RuntimeCMY(1, 1, 1), 0},
      {"fRGB(1.2, 0.5, -0.1)", fRGB(1.2, 0.5, -0.1), 0xFF7F00},
      {"fRGB(0.999, 0, 0): truncated, not rounded", fRGB(0.999, 0, 0), 0xFE0000},
      {"fRGB(NaN, 1, 1)", fRGB(nan, 1, 1), 0x00FFFF},
      // A product beyond the 32-bit range converts to the integer indefinite, below 0.
      {"fRGB(1e10, -1e10, 1)", fRGB(1e10, -1e10, 1), 0x0000FF},
  };
  // std::hex comes before the value in the message, so a wrong color is also shown in hex.
  for (Case const& k : cases) EXPECT_EQ(k.actual, k.expected) << k.what << std::hex << " gave " << k.actual;
}

// Needs the readers and RuntimeHSV to agree on scale and sector order. For 0x00FFFF the hue is
// 0.5, so 0.5 * 6 = 3 with fraction 0, and its components scale back to exactly 0 or 255.
TEST(Colors, ReadingBackWhatHSVBuilt) {
  // Colors whose hue lands on a sector boundary with no fraction left to truncate.
  for (int32_t color : {0xFF0000, 0x00FF00, 0x0000FF, 0x00FFFF}) {
    int32_t back = RuntimeHSV(readColorHue(color), readColorSaturation(color), readColorValue(color));
    EXPECT_EQ(back, color) << std::hex << color;
  }
}

}  // namespace
