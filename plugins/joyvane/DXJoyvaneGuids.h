#ifndef JOYVANE_DXJOYVANEGUIDS_H
#define JOYVANE_DXJOYVANEGUIDS_H

// DirectInput's published GUIDs, kept by the deliverable in this order; the data formats it
// hands to DirectInput point into this table.

#include "plugins/joyvane/platform/DirectInput8.h"

enum DXGuidSlot {
  kGuidUnknown,
  kGuidPOV,
  kGuidKey,
  kGuidButton,
  kGuidSlider,
  kGuidRzAxis,
  kGuidRyAxis,
  kGuidRxAxis,
  kGuidZAxis,
  kGuidYAxis,
  kGuidXAxis,
  kGuidDirectInput8A,
  kGuidSlotCount
};

extern GUID gDirectInputGuids[kGuidSlotCount];

#endif
