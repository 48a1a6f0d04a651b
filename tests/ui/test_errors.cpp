// The text of the standard error box for an exception that escapes a handler.

#include "ui/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace wenlo;

TEST(ErrorBox, AFullStopFollowsAMessageEndingAboveIt) {
    const struct {
        const char* message;
        const char* shown;
    } rows[] = {
        {"Access denied", "Access denied."},
        {"Error 5", "Error 5."},
        {"Done.", "Done."},
        {"Oops!", "Oops!"},
        {"Trailing ", "Trailing "},
        {"a/", "a/."}, // the slash is above the full stop
        {"a-", "a-"},  // the hyphen is below it
        {"", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ErrorMessageText(row.message), row.shown) << row.message;
}

TEST(ErrorBox, TheHandledExceptionGivesItsMessage) {
    const auto shownFor = [](auto&& thrown) {
        try {
            throw thrown;
        } catch (...) {
            return HandledErrorText();
        }
    };
    EXPECT_EQ(shownFor(std::runtime_error("Disk full")), "Disk full.");
    EXPECT_EQ(shownFor(std::logic_error("")), "");
    EXPECT_EQ(shownFor(42), "");
}
