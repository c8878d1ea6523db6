/*
 * Checks layoutStatusItems, which places status items of given widths in a strip. The items start
 * at x 1 and stop 14 short of the right edge for the grip. StatusStrip is a status bar that
 * applies this layout to its labels. Fixed items keep their widths and follow one another, and
 * springs take what is left, so the last item ends at the strip width minus 14. When the fixed
 * widths do not fit, springs get 0 and every item from the first one that would end past that
 * limit is hidden. The widget test shows label widths following their texts.
 */
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <array>
#include <memory>
#include <vector>

#include "platform/status_strip.h"

using tallyweave::platform::layoutStatusItems;
using tallyweave::platform::StatusItem;
using tallyweave::platform::StatusItemPlacement;
using tallyweave::platform::StatusStrip;

namespace {

// The widths of the main window's eleven status labels at the design font,
// the third one the spring.
std::vector<StatusItem> designItems() {
  // The fixed widths sum to 544, so at strip width 1003 the spring gets 1003 - 1 - 14 - 544 = 444.
  return {{42}, {39}, {444, true}, {139}, {13}, {10}, {187}, {13}, {10}, {66}, {25}};
}

// Pulls out one field so that a whole layout compares in one QCOMPARE.
std::vector<int> xs(const std::vector<StatusItemPlacement>& placements) {
  std::vector<int> result;
  for (const StatusItemPlacement& placement : placements) {
    result.push_back(placement.x);
  }
  return result;
}

std::vector<bool> visibility(const std::vector<StatusItemPlacement>& placements) {
  std::vector<bool> result;
  for (const StatusItemPlacement& placement : placements) {
    result.push_back(placement.visible);
  }
  return result;
}

}  // namespace

class StatusStripTest : public QObject {
  Q_OBJECT

 private slots:
  void designSizeSharesTheWidth() {
    const auto placements = layoutStatusItems(designItems(), 1003, 1, 14);
    QCOMPARE(placements[2].width, 444);
    // Each x is the previous x plus its width: 1 + 42 = 43, 43 + 39 = 82, 82 + 444 = 526, and so
    // on up to 964.
    QCOMPARE(xs(placements), (std::vector<int>{1, 43, 82, 526, 665, 678, 688, 875, 888, 898, 964}));
    // 964 + 25 = 989, which is 1003 - 14.
    QCOMPARE(placements.back().x + placements.back().width, 1003 - 14);
    QCOMPARE(visibility(placements), std::vector<bool>(11, true));
  }

  void aWiderTextTakesWidthFromTheSpringOnly() {
    std::vector<StatusItem> items = designItems();
    const auto before = layoutStatusItems(items, 1003, 1, 14);
    items[1].width = 240;
    const auto after = layoutStatusItems(items, 1003, 1, 14);
    // The spring gives up exactly the 201 units that item 1 grew, leaving 444 - 201 = 243, so
    // later items keep their places.
    QCOMPARE(after[2].width, 444 - (240 - 39));
    for (std::size_t i = 3; i < items.size(); ++i) {
      QCOMPARE(after[i], before[i]);
    }
  }

  void aWiderStripWidensOnlyTheSpring() {
    const auto narrow = layoutStatusItems(designItems(), 1003, 1, 14);
    const auto wide = layoutStatusItems(designItems(), 1203, 1, 14);
    // The 200 extra units all go to the spring (444 + 200 = 644), which moves every item after it
    // by 200.
    QCOMPARE(wide[2].width, 644);
    QCOMPARE(wide[0], narrow[0]);
    QCOMPARE(wide[1], narrow[1]);
    for (std::size_t i = 3; i < narrow.size(); ++i) {
      QCOMPARE(wide[i].x, narrow[i].x + 200);
      QCOMPARE(wide[i].width, narrow[i].width);
    }
  }

  void tooNarrowHidesFromTheFirstThatWouldReachTheGrip_data() {
    QTest::addColumn<int>("stripWidth");
    QTest::addColumn<int>("firstHidden");
    // With the spring at 0, the fixed items end at 1 + 544 = 545, exactly 559 - 14. At 558 the
    // limit is 544, so the last item, index 10, hides.
    QTest::newRow("everything fits exactly") << 559 << 11;
    QTest::newRow("one unit short") << 558 << 10;
    // At 500 the limit is 486. Item 9 would end at 454 + 66 = 520, so items from index 9 on hide.
    QTest::newRow("500 wide") << 500 << 9;
    // At 97 the limit is 83. Item 1 ends at 82 and the zero-wide spring fits, but item 3 would end
    // at 221.
    QTest::newRow("only the status text fits") << 97 << 3;
    // At 30 the limit is 16, and the first item would already end at 43, so nothing shows.
    QTest::newRow("nothing fits") << 30 << 0;
  }

  void tooNarrowHidesFromTheFirstThatWouldReachTheGrip() {
    QFETCH(int, stripWidth);
    QFETCH(int, firstHidden);
    const auto placements = layoutStatusItems(designItems(), stripWidth, 1, 14);
    for (int i = 0; i < static_cast<int>(placements.size()); ++i) {
      QCOMPARE(placements[static_cast<std::size_t>(i)].visible, i < firstHidden);
    }
    // The spring is 0 wide in every row, even at 559, where the fixed items fill the room exactly.
    QCOMPARE(placements[2].width, 0);
    for (const StatusItemPlacement& placement : placements) {
      if (placement.visible) {
        QVERIFY(placement.x + placement.width <= stripWidth - 14);
      }
    }
  }

  void springsShareTheSpareWidth() {
    const std::array<StatusItem, 3> items{{{0, true}, {10}, {0, true}}};
    // The spare width is 26 - 1 - 2 - 10 = 13. The two springs get 7 and 6, the first taking the
    // odd unit, and the last ends at 18 + 6 = 24, which is 26 - 2.
    const auto placements = layoutStatusItems(items, 26, 1, 2);
    QCOMPARE(placements[0], (StatusItemPlacement{1, 7, true}));
    QCOMPARE(placements[1], (StatusItemPlacement{8, 10, true}));
    QCOMPARE(placements[2], (StatusItemPlacement{18, 6, true}));
  }

  // The strip lays out its labels from their texts only after events are processed, so each check
  // waits with QTRY for the layout to catch up.
  void labelsFollowTheirTexts() {
    QMainWindow window;
    auto* strip = new StatusStrip(&window);
    auto* caption = new QLabel(QStringLiteral("Status:"));
    auto* status = new QLabel(QStringLiteral("Ready"));
    auto* spring = new QLabel;
    auto* figure = new QLabel(QStringLiteral("0"));
    strip->addLabel(caption);
    strip->addLabel(status);
    strip->addLabel(spring, true);
    strip->addLabel(figure);
    window.setStatusBar(strip);
    window.resize(600, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // QRect::right() is left plus width minus one, hence the + 1 to reach the right edge.
    QTRY_COMPARE(figure->geometry().right() + 1, strip->width() - 14);
    const int statusWidth = status->width();
    const int springWidth = spring->width();
    const QRect figureBefore = figure->geometry();
    status->setText(QStringLiteral("Building keyword matrix, please wait... 38%"));
    QTRY_VERIFY(status->width() > statusWidth);
    // The spring shrinks by exactly what the status label grew, and the figure after it stays put.
    QCOMPARE(spring->width(), springWidth - (status->width() - statusWidth));
    QCOMPARE(figure->geometry(), figureBefore);

    figure->setText(QStringLiteral("1234567"));
    QTRY_COMPARE(figure->geometry().right() + 1, strip->width() - 14);
    // The status label, which still fits, has exactly its size-hint width.
    QCOMPARE(status->width(), status->sizeHint().width());

    // Too narrow for the long status text: it and everything after it hide,
    // and show again when there is room.
    window.resize(status->x() + status->width() / 2, 200);
    QTRY_VERIFY(!status->isVisible());
    QVERIFY(caption->isVisible());
    QVERIFY(!figure->isVisible());
    window.resize(600, 200);
    QTRY_VERIFY(figure->isVisible());
    QVERIFY(status->isVisible());
  }
};

QTEST_MAIN(StatusStripTest)
#include "status_strip_test.moc"
