/*
 * Checks elapsedText over a table of second counts: hours are not split into days and grow past
 * two digits (360000 gives 100:00:00), and negative counts print as zero.
 */
#include <gtest/gtest.h>

#include "ElapsedText.h"

TEST(ElapsedText, FormatsHoursMinutesSecondsAlsoPastOneDay) {
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},         {59, "00:00:59"},        {61, "00:01:01"},
        {3599, "00:59:59"},      {3600, "01:00:00"},      {3661, "01:01:01"},
        {86399, "23:59:59"},     {86400, "24:00:00"},     {86401, "24:00:01"},
        {359999, "99:59:59"},    {360000, "100:00:00"},   {-1, "00:00:00"},
        {-5, "00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elapsedText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}
