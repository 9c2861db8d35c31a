// The mouse, wheel and scroll-bar values the program takes from the toolkit's settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyleHints>

#include "platform/ui/SystemMetrics.h"

namespace mv::platform {

namespace SystemMetricsTest {

// Puts the toolkit's mouse settings back after a test changed them.
struct TKeptHints {
    int DoubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    int Wheel = QGuiApplication::styleHints()->wheelScrollLines();
    ~TKeptHints() {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(DoubleClick);
        QGuiApplication::styleHints()->setWheelScrollLines(Wheel);
    }
};

} // namespace SystemMetricsTest

// The values follow the user's settings as the toolkit reports them.
TEST(SystemMetrics, FollowTheToolkitSettings) {
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    SystemMetricsTest::TKeptHints Kept;
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(321);
    QGuiApplication::styleHints()->setWheelScrollLines(7);
    EXPECT_EQ(DoubleClickTime(), 321u);
    EXPECT_EQ(WheelScrollLines(), 7);
    // A scroll bar laid out at this width is as thick as the style draws it.
    QScrollBar Bar(Qt::Vertical);
    EXPECT_EQ(ScrollBarWidth(), Bar.sizeHint().width());
    EXPECT_EQ(ScrollBarHeight(), QScrollBar(Qt::Horizontal).sizeHint().height());
}

} // namespace mv::platform
