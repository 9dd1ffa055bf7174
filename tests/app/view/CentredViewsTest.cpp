// The views that the shell centres (the welcome picture, the help, a message
// box, the toast) are found where a user sees them: their lit pixels, in the
// rendered window, sit in its middle. The layout code centres each view's box;
// these tests catch artwork whose drawing does not start at its box's corner.

#include "app/dialogs/SimpleDialog.h"
#include "app/lib/components/Toaster.h"
#include "app/lib/dialogs/DialogManager.h"
#include "app/view/MainView.h"
#include "app/view/WelcomeView.h"
#include "support/MainViewTestSupport.h"

#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using app::MainView;

// Within this many pixels of the window's middle; antialiased edges may make
// one side a pixel wider than the other.
constexpr double kTolerance = 2;

// The pixels where two renders of the same window differ: what the view
// alone adds to the picture, whatever lies behind it.
QRect differingPixels(const QImage& with, const QImage& without) {
    QRect found;
    for (int y = 0; y < with.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(with.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(without.constScanLine(y));
        for (int x = 0; x < with.width(); ++x)
            if (a[x] != b[x]) found |= QRect(x, y, 1, 1);
    }
    return found;
}

struct WindowCase {
    const char* name;
    int width, height;
    double dpi;
};

class CentredViewsTest : public shell::MainViewShellTest, public testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override {
        const WindowCase& c = GetParam();
        makeStage(c.width, c.height, c.dpi);
        view = attachMainView();
    }

    // The lit pixels of `shown`: the window rendered with it visible, less the
    // window rendered with it hidden.
    QRect litPixelsOf(platform::DisplayObject& shown) {
        const QImage with = stage().render().copy();
        shown.setVisible(false);
        const QImage without = stage().render().copy();
        shown.setVisible(true);
        return differingPixels(with, without);
    }

    void expectCentred(const QRect& lit) {
        ASSERT_FALSE(lit.isEmpty()) << "the view drew nothing";
        const WindowCase& c = GetParam();
        // QRect's right() is the last column, so the middle is (left + right + 1) / 2.
        EXPECT_NEAR((lit.left() + lit.right() + 1) / 2.0, c.width / 2.0, kTolerance)
            << "lit from x " << lit.left() << " to " << lit.right();
        EXPECT_NEAR((lit.top() + lit.bottom() + 1) / 2.0, c.height / 2.0, kTolerance)
            << "lit from y " << lit.top() << " to " << lit.bottom();
    }

    std::shared_ptr<MainView> view;
};

TEST_P(CentredViewsTest, TheWelcomePicture) {
    view->showWelcome();
    expectCentred(litPixelsOf(*view->welcomeView()));
}

TEST_P(CentredViewsTest, TheHelp) {
    view->showHelp();
    const auto help = app::DialogManager::dialog();
    ASSERT_TRUE(help);
    expectCentred(litPixelsOf(*help));
}

TEST_P(CentredViewsTest, AMessageBox) {
    // As the photo load shows its failure.
    auto dialog = std::make_shared<app::SimpleDialog>();
    dialog->setButtonWidth(150);
    dialog->setButtons({QStringLiteral("Ok")});
    dialog->setSize(400, 170);
    app::DialogManager::showDialog(app::DialogType(dialog), QStringLiteral("Woops, unable to open image. "));
    expectCentred(litPixelsOf(*dialog));
}

TEST_P(CentredViewsTest, TheToastSitsInTheMiddleTenUnitsAboveTheBottom) {
    view->toaster()->show(QStringLiteral("Orientation Lock: ON"), 1.5);
    stage().advance(300); // faded in
    const QRect lit = litPixelsOf(*view->toaster()->toastMessage());
    ASSERT_FALSE(lit.isEmpty());
    const WindowCase& c = GetParam();
    EXPECT_NEAR((lit.left() + lit.right() + 1) / 2.0, c.width / 2.0, kTolerance);
    // The toaster lays out in whole layout units, rounded up, so its bottom
    // edge may lie a little below the window's.
    const double scale = MainView::viewScale;
    const double layoutHeight = std::ceil(c.height / scale);
    EXPECT_NEAR(lit.bottom() + 1, (layoutHeight - app::Toaster::kBottomMargin) * scale, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(Windows, CentredViewsTest,
                         testing::Values(WindowCase{"desktop", 1024, 768, 160},
                                         WindowCase{"portraitTablet", 768, 1024, 132},
                                         WindowCase{"smallPhone", 480, 320, 160},
                                         WindowCase{"densePhone", 640, 960, 326}),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

} // namespace
