// The toolkit test program's entry: one QApplication on the stack for all tests, so that it
// goes before Qt's own statics do.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
