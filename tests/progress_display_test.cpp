#include "listing/progress_display.h"

#include <gtest/gtest.h>

namespace {

// A run of steps taken at once leaves the spinner where as many single
// steps would, from every phase it can stand at.
TEST(ProgressDisplay, StepsTakenAtOnceEndWhereSingleStepsWould) {
  for (int phase = 1; phase <= 4; ++phase) {
    for (std::size_t steps : {0, 1, 2, 3, 4, 5, 7, 63, 64, 65}) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << ", steps "
                                      << steps);
      ProgressDisplay once, single;
      once.spinnerPhase = single.spinnerPhase = phase;
      StepSpinnerTimes(once, SpinnerTurn::kBackward, steps);
      for (std::size_t i = 0; i < steps; ++i) {
        StepSpinner(single, SpinnerTurn::kBackward);
      }
      EXPECT_EQ(once.spinnerPhase, single.spinnerPhase);
    }
  }
}

}  // namespace
