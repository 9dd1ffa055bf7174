/*
 * Checks how CommandLine::parse turns an argument list and a working folder into a photo path, a
 * list of problems and the complaint text made from them. The photos named here are not created,
 * so the expected paths come from joining and cleaning names alone. The table loops use EXPECT and
 * put the arguments in the failure text, so one failing row is named and the rest still run.
 */
#include "app/CommandLine.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using app::CommandLine;

// Passed to parse by hand, so the expected paths do not depend on the folder the tests are run
// from.
const QString kWorking = QStringLiteral("/home/ada/Pictures");

TEST(CommandLineTest, NoArgumentsAskForNothingAndSayNothing) {
    const CommandLine line = CommandLine::parse({}, kWorking);
    EXPECT_TRUE(line.photo.isEmpty());
    EXPECT_TRUE(line.problems.isEmpty());
    EXPECT_TRUE(line.complaint().isEmpty());
}

TEST(CommandLineTest, OnePhotoIsOpenedByItsAbsolutePath) {
    struct Case {
        QString argument;
        QString photo;
    };
    // Relative names are joined to kWorking and then cleaned: in the second row ".." takes away
    // "Pictures", which leaves /home/ada/Desktop. An absolute name ignores kWorking.
    const Case cases[] = {
        {QStringLiteral("beach.jpg"), QStringLiteral("/home/ada/Pictures/beach.jpg")},
        {QStringLiteral("../Desktop/a b.png"), QStringLiteral("/home/ada/Desktop/a b.png")},
        {QStringLiteral("/srv/photos/x.jpeg"), QStringLiteral("/srv/photos/x.jpeg")},
        {QStringLiteral("./sub/./y.gif"), QStringLiteral("/home/ada/Pictures/sub/y.gif")},
    };
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::parse({c.argument}, kWorking);
        EXPECT_EQ(line.photo, c.photo) << c.argument.toStdString();
        EXPECT_TRUE(line.problems.isEmpty()) << c.argument.toStdString();
    }
}

TEST(CommandLineTest, UnknownOptionsAndASecondPhotoAreProblemsAndTheFirstPhotoStays) {
    struct Case {
        QStringList arguments;
        QString photo;
        QStringList problems;
    };
    // A lone "-" counts as an unknown option, not as a file name. A problem does not end the
    // parse: after "-x" the photo a.jpg is still taken.
    const Case cases[] = {
        {{QStringLiteral("--fullscreen")}, {}, {QStringLiteral("huvela: unknown option '--fullscreen'")}},
        {{QStringLiteral("-x"), QStringLiteral("a.jpg")},
         QStringLiteral("/home/ada/Pictures/a.jpg"),
         {QStringLiteral("huvela: unknown option '-x'")}},
        {{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")},
         QStringLiteral("/home/ada/Pictures/a.jpg"),
         {QStringLiteral("huvela: one photo at a time; 'b.jpg' is left closed")}},
        {{QStringLiteral("-")}, {}, {QStringLiteral("huvela: unknown option '-'")}},
        {{QString()}, {}, {QStringLiteral("huvela: an empty photo name")}},
    };
    for (const Case& c : cases) {
        const CommandLine line = CommandLine::parse(c.arguments, kWorking);
        EXPECT_EQ(line.photo, c.photo) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(line.problems, c.problems) << c.arguments.join(u' ').toStdString();
    }
}

// Only the first "--" ends the options. The second one is then a plain name, so it is reported as
// a second photo and not as an unknown option.
TEST(CommandLineTest, AfterADoubleDashANameThatBeginsWithADashIsAPhoto) {
    const CommandLine line = CommandLine::parse(
        {QStringLiteral("--"), QStringLiteral("-dash.jpg"), QStringLiteral("--")}, kWorking);
    EXPECT_EQ(line.photo, QStringLiteral("/home/ada/Pictures/-dash.jpg"));
    EXPECT_EQ(line.problems, QStringList{QStringLiteral("huvela: one photo at a time; '--' is left closed")});
}

TEST(CommandLineTest, TheComplaintListsEachProblemThenTheUsageLine) {
    const CommandLine line = CommandLine::parse(
        {QStringLiteral("--zoom"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}, kWorking);
    EXPECT_EQ(line.complaint(), QStringLiteral("huvela: unknown option '--zoom'\n"
                                               "huvela: one photo at a time; 'b.jpg' is left closed\n"
                                               "Usage: huvela [PHOTO]\n"));
}

} // namespace
