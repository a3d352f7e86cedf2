// What the printer interface sets up as it is loaded, before its DLL entry runs: the
// default devmode of a monochrome printer writes its transfer tables through the curve
// writer.
#include <uiconfig/devmode.h>
#include <uiconfig/xfer_curve.h>

namespace {
BOOL WriteCurves(DriverDevmode* dm) { return UpdateXferArrays(dm); }
const bool kCurveWriter = (ENV_SetXferWriter(WriteCurves), true);
}  // namespace
