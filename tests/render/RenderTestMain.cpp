// The render tests need Qt running before any chart is made: started here as the
// command starts it, on the offscreen platform.
#include <gtest/gtest.h>

#include "render/QtRuntime.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    quentiva::TQtRuntime qt;
    return RUN_ALL_TESTS();
}
