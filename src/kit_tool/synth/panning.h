// Constant-power panning: placing a mono voice between the two speakers without a loudness
// dip or bump on the way across.
#pragma once

struct pan_gains {
    double left;
    double right;
};

// position: -1 hard left, 0 centre, +1 hard right. left² + right² is 1 everywhere.
pan_gains constant_power_pan(double position);
