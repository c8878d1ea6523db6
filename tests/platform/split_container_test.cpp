/*
 * Checks SplitContainer, which holds two panels with a 4-pixel splitter bar between them, and
 * splitLeftPaneWidth, which gives the left pane's width for a container width. The container keeps
 * the distance where the splitter was last placed and the width it was placed at, and every resize
 * scales from that pair. A distance forced by a resize or a minimum never becomes the new placing,
 * while setSplitterDistance, a drag and the arrow keys do. Before each test init shows a 1003 by
 * 513 container placed at 460, and comparePanes checks the distance and all three geometries.
 */
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "platform/split_container.h"

using tallyweave::platform::SplitContainer;
using tallyweave::platform::splitLeftPaneWidth;

class SplitContainerTest : public QObject {
  Q_OBJECT

 private slots:
  // Each expected value is containerWidth * placedDistance / placedWidth, rounded down and held at
  // the minimum of 25. For example, 1203 * 460 / 1003 is 551.7, giving 551, and 50 * 460 / 1003 is
  // 22.9, raised to 25.
  void leftPaneKeepsItsShare_data() {
    QTest::addColumn<int>("containerWidth");
    QTest::addColumn<int>("placedDistance");
    QTest::addColumn<int>("placedWidth");
    QTest::addColumn<int>("expected");
    QTest::newRow("design size") << 1003 << 460 << 1003 << 460;
    QTest::newRow("200 wider") << 1203 << 460 << 1003 << 551;
    QTest::newRow("503 wide") << 503 << 460 << 1003 << 230;
    QTest::newRow("twice as wide") << 2006 << 460 << 1003 << 920;
    QTest::newRow("after a drag to 300") << 2006 << 300 << 1003 << 600;
    QTest::newRow("50 wide: 22 is below the minimum") << 50 << 460 << 1003 << 25;
    QTest::newRow("no width at all") << 0 << 460 << 1003 << 25;
    // With no placed width there is nothing to scale from, so the placed distance comes back
    // unchanged.
    QTest::newRow("never placed") << 800 << 460 << 0 << 460;
    // 100000 * 99000 is 9.9 billion, past the int range, so the product must be taken in a wider
    // type.
    QTest::newRow("no overflow for wide screens") << 100000 << 99000 << 100000 << 99000;
  }

  void leftPaneKeepsItsShare() {
    QFETCH(int, containerWidth);
    QFETCH(int, placedDistance);
    QFETCH(int, placedWidth);
    QFETCH(int, expected);
    // The last argument, 25, is the minimum width that the rows expect.
    QCOMPARE(splitLeftPaneWidth(containerWidth, placedDistance, placedWidth, 25), expected);
  }

  void init() {
    container_ = std::make_unique<SplitContainer>();
    container_->resize(1003, 513);
    container_->setSplitterDistance(460);
    container_->show();
    // Geometry checks and input need the window to be exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(container_.get()));
  }

  void cleanup() { container_.reset(); }

  void panesFollowAResize() {
    comparePanes(460, 1003, 513);
    container_->resize(1203, 613);
    comparePanes(551, 1203, 613);
    container_->resize(503, 613);
    comparePanes(230, 503, 613);
    container_->resize(50, 100);
    // At width 50 the left pane is held at 25, leaving 50 - 25 - 4 = 21 for the right pane.
    comparePanes(25, 50, 100);
    // The share comes from the last placing, not from the last resize.
    container_->resize(2006, 513);
    // 920 is 2006 * 460 / 1003, the share of the placing at 460.
    comparePanes(920, 2006, 513);
  }

  // A focused line edit in the left panel lets the test check that a drag does not take the focus.
  void draggingPlacesTheSplitterAnew() {
    auto* editor = new QLineEdit;
    container_->panel1()->layout()->addWidget(editor);
    container_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(container_.get()));
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    QSignalSpy moved(container_.get(), &SplitContainer::splitterMoved);
    QWidget* bar = container_->splitter();
    // The grab point is in the bar's own coordinates, 2 pixels into its 4-pixel width.
    const QPoint grab(2, 100);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grab);
    // Built by hand so that the move carries the held left button. Moving 160 pixels left of the
    // grab point puts the bar at 460 - 160 = 300.
    QMouseEvent move(QEvent::MouseMove, QPointF(grab - QPoint(160, 0)),
                     QPointF(bar->mapToGlobal(grab - QPoint(160, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QCOMPARE(container_->splitterDistance(), 300);
    // The bar has followed the pointer, which is again where it took hold.
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grab);
    // The bar now starts at 300, so releasing at its own point (2, 100) must not move it again.
    QCOMPARE(container_->splitterDistance(), 300);
    QVERIFY(!moved.isEmpty());
    // Dragging leaves the focus where the user was typing.
    QVERIFY(editor->hasFocus());
    container_->resize(2006, 513);
    // 600 is 2006 * 300 / 1003, so the drag became the new placing.
    comparePanes(600, 2006, 513);
  }

  // With an increment of 10, Right gives 460 + 10 = 470 and two Lefts give 450. A resize to 2006
  // then gives 2006 * 450 / 1003 = 900, so key moves place the splitter anew as well.
  void arrowKeysMoveTheFocusedSplitter() {
    container_->setSplitterIncrement(10);
    container_->splitter()->setFocus();
    QTest::keyClick(container_->splitter(), Qt::Key_Right);
    QCOMPARE(container_->splitterDistance(), 470);
    QTest::keyClick(container_->splitter(), Qt::Key_Left);
    QTest::keyClick(container_->splitter(), Qt::Key_Left);
    QCOMPARE(container_->splitterDistance(), 450);
    container_->resize(2006, 513);
    comparePanes(900, 2006, 513);
  }

  // A new least width holds the splitter within it at once and lays the
  // panes out again; the share that later resizes keep is still the one of
  // the last placing.
  void aNewMinimumMovesTheSplitterAtOnce_data() {
    QTest::addColumn<int>("panel1MinSize");
    QTest::addColumn<int>("panel2MinSize");
    QTest::addColumn<int>("expected");
    QTest::newRow("left minimum below the distance") << 100 << 25 << 460;
    QTest::newRow("left minimum above the distance") << 500 << 25 << 500;
    QTest::newRow("right minimum leaves room") << 25 << 500 << 460;
    // A right minimum of 600 leaves 1003 - 4 - 600 = 399 for the left pane.
    QTest::newRow("right minimum takes room") << 25 << 600 << 1003 - 4 - 600;
  }

  void aNewMinimumMovesTheSplitterAtOnce() {
    QFETCH(int, panel1MinSize);
    QFETCH(int, panel2MinSize);
    QFETCH(int, expected);
    container_->setPanel1MinSize(panel1MinSize);
    container_->setPanel2MinSize(panel2MinSize);
    comparePanes(expected, 1003, 513);
    container_->resize(2006, 513);
    // 920 in every row: 2006 * 460 / 1003, whatever the minimum did at width 1003.
    comparePanes(920, 2006, 513);
  }

  void placingIsHeldWithinTheMinimumWidths() {
    container_->setSplitterDistance(3);
    // Both minimums are 25 here. 3 is raised to 25, and 5000 is lowered to 1003 - 4 - 25 = 974 so
    // that the right pane keeps its 25.
    QCOMPARE(container_->splitterDistance(), 25);
    container_->setSplitterDistance(5000);
    QCOMPARE(container_->splitterDistance(), 1003 - 4 - 25);
  }

 private:
  // Panel 1 spans 0 to left, the bar the next 4 pixels and panel 2 the rest. qMax keeps the
  // expected width at zero or more when the container is narrower than left plus the bar.
  void comparePanes(int left, int width, int height) {
    QCOMPARE(container_->splitterDistance(), left);
    QCOMPARE(container_->panel1()->geometry(), QRect(0, 0, left, height));
    QCOMPARE(container_->splitter()->geometry(), QRect(left, 0, 4, height));
    QCOMPARE(container_->panel2()->geometry(),
             QRect(left + 4, 0, qMax(0, width - left - 4), height));
  }

  // Owned here so that cleanup destroys the container between tests.
  std::unique_ptr<SplitContainer> container_;
};

QTEST_MAIN(SplitContainerTest)
#include "split_container_test.moc"
