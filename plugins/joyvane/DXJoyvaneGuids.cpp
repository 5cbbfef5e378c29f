/*
 * Defines the writable GUID table, its entries in the order of DXGuidSlot.
 */
#include "plugins/joyvane/DXJoyvaneGuids.h"

GUID gDirectInputGuids[kGuidSlotCount] = {
    GUID_Unknown, GUID_POV,    GUID_Key,    GUID_Button, GUID_Slider, GUID_RzAxis,
    GUID_RyAxis,  GUID_RxAxis, GUID_ZAxis,  GUID_YAxis,  GUID_XAxis,  IID_IDirectInput8A,
};
