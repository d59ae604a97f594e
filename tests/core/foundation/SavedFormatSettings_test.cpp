// The scope that keeps the process's format settings: whatever the work inside sets,
// the settings from before are current again once it ends, by an exception too.
#include "foundation/SavedFormatSettings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/FormatSettings.h"

namespace quentiva {
namespace {

// The fields these tests change, enough to tell the settings apart.
std::string Marks(const TFormatSettings& s) { return s.CurrencyString + "|" + s.DecimalSeparator + "|" + s.ThousandSeparator; }

TFormatSettings WithCurrency(const std::string& currency, const std::string& decimal = ".") {
    TFormatSettings s = UKFormatSettings();
    s.CurrencyString = currency;
    s.DecimalSeparator = decimal;
    return s;
}

class SavedFormatSettingsTest : public ::testing::Test {
protected:
    // The settings the test starts from, put back by hand so that a broken scope
    // cannot pass its fault to the next test.
    TFormatSettings fBefore = CurrentFormatSettings();
    void SetUp() override { SetCurrentFormatSettings(WithCurrency("A$")); }
    void TearDown() override { SetCurrentFormatSettings(fBefore); }
};

TEST_F(SavedFormatSettingsTest, PutsTheSettingsBackHoweverTheScopeEnds) {
    const std::string start = Marks(CurrentFormatSettings());
    {
        const TSavedFormatSettings keep;
        EXPECT_EQ(Marks(CurrentFormatSettings()), start);
        SetCurrentFormatSettings(WithCurrency("EUR", ","));
    }
    EXPECT_EQ(Marks(CurrentFormatSettings()), start);
    try {
        const TSavedFormatSettings keep;
        SetCurrentFormatSettings(WithCurrency("CHF"));
        throw std::runtime_error("a load that failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Marks(CurrentFormatSettings()), start);
}

TEST_F(SavedFormatSettingsTest, GivenSettingsAreCurrentForTheScopesLife) {
    const std::string start = Marks(CurrentFormatSettings());
    {
        const TSavedFormatSettings outer(WithCurrency("EUR", ","));
        EXPECT_EQ(Marks(CurrentFormatSettings()), "EUR|,|,");
        EXPECT_EQ(Marks(outer.Saved()), start);
        {
            const TSavedFormatSettings inner(WithCurrency("CHF"));
            EXPECT_EQ(Marks(CurrentFormatSettings()), "CHF|.|,");
        }
        EXPECT_EQ(Marks(CurrentFormatSettings()), "EUR|,|,");
    }
    EXPECT_EQ(Marks(CurrentFormatSettings()), start);
}

TEST_F(SavedFormatSettingsTest, RestoreMidwayKeepsTheScopeOpen) {
    const std::string start = Marks(CurrentFormatSettings());
    {
        const TSavedFormatSettings keep;
        SetCurrentFormatSettings(WithCurrency("EUR"));
        keep.Restore();
        EXPECT_EQ(Marks(CurrentFormatSettings()), start);
        // A second change inside the scope is undone at its end as well.
        SetCurrentFormatSettings(WithCurrency("CHF"));
    }
    EXPECT_EQ(Marks(CurrentFormatSettings()), start);
}

}  // namespace
}  // namespace quentiva
