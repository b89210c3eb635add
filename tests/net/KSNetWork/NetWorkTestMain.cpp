// The zone is fixed before anything reads the clock, so the "time" field has a known offset
// (8 hours east of UTC); request time-outs are short so silent-server cases end quickly.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <ctime>

int main(int argc, char** argv) {
    qputenv("TZ", "CST-8");
    tzset();
    qputenv("KESTROVA_HTTP_TIMEOUT_MS", "1500");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
