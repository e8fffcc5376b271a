// Frequencies as the knobs show them and read them back.
#include "ui/controls/FrequencyText.h"

#include <gtest/gtest.h>

namespace vmp::ui {
namespace {

// Below 1000 Hz the value is rounded to whole hertz, so 999.6 reads "1000 Hz". From 1000 it shows
// two decimals in kHz, and from 10000 one decimal.
TEST(FormatFrequency, HertzBelowOneKilohertzThenTwoDecimalsThenOne) {
    const std::pair<double, const char*> cases[] = {
        {20.0, "20 Hz"},       {80.4, "80 Hz"},       {80.5, "81 Hz"},       {999.4, "999 Hz"},
        {999.6, "1000 Hz"},    {1000.0, "1.00 kHz"},  {1500.0, "1.50 kHz"},  {9990.0, "9.99 kHz"},
        {10000.0, "10.0 kHz"}, {12000.0, "12.0 kHz"}, {20000.0, "20.0 kHz"},
    };
    for (const auto& [hz, text] : cases) EXPECT_EQ(formatFrequency(hz).toStdString(), text) << hz;
}

// A comma reads as a decimal point. Only a lower-case k multiplies by 1000, so "K2" gives 2. Text
// with no digits, or no text at all, gives 0.
TEST(ParseFrequency, KeepsDigitsAndSeparatorsAndMultipliesOnlyForLowerCaseK) {
    const std::pair<const char*, double> cases[] = {
        {"2.5 kHz", 2500.0}, {"2,5", 2.5},     {"K2", 2.0}, {"1,5k", 1500.0}, {"800 Hz", 800.0},
        {"12k", 12000.0},    {" 440 ", 440.0}, {"Hz", 0.0}, {"", 0.0},
    };
    for (const auto& [text, hz] : cases) EXPECT_DOUBLE_EQ(parseFrequency(text), hz) << text;
}

}  // namespace
}  // namespace vmp::ui
