// The silence generator reads round and round its buffer.

#include <gtest/gtest.h>

#include <QAudioFormat>
#include <vector>

#include "Generator.h"

namespace {

TEST(GeneratorTest, ReadsContinuousZerosAcrossTheBufferEnd) {
    QAudioFormat format;
    format.setSampleRate(44100);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    Generator generator(format, 1000000);
    generator.start();
    ASSERT_EQ(generator.bufferLength(), 882000);

    std::vector<char> skip(881990);
    ASSERT_EQ(generator.readData(skip.data(), qint64(skip.size())), qint64(skip.size()));
    std::vector<char> across(100, '\x55');
    EXPECT_EQ(generator.readData(across.data(), 100), 100);
    EXPECT_EQ(across, std::vector<char>(100, '\0'));
    EXPECT_EQ(generator.position(), 90);

    // More than a whole buffer in one read still wraps correctly.
    std::vector<char> lap(2 * 882000 + 7, '\x55');
    EXPECT_EQ(generator.readData(lap.data(), qint64(lap.size())), qint64(lap.size()));
    EXPECT_EQ(lap, std::vector<char>(lap.size(), '\0'));
    EXPECT_EQ(generator.position(), 97);
}

}  // namespace
