#pragma once

#include "document/label_state.h"

// Resets the label's application-wide objects when a test starts and again
// when it ends, so that no test sees what another left behind.
class LabelStateGuard
{
public:
    LabelStateGuard() { ResetLabelState(); }
    ~LabelStateGuard() { ResetLabelState(); }
    LabelStateGuard(const LabelStateGuard&) = delete;
    LabelStateGuard& operator=(const LabelStateGuard&) = delete;
};
