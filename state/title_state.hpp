// What the title screen remembers for the run.
#pragma once

namespace k2 {

struct TitleState {
    bool swept = false;  // the first-run reveal has been shown
};

}  // namespace k2
