// The main window's commands other than the run itself: the run mode that
// every run command sets, the about box, and the load of the window's images.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QObject>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "keyword_run_support.h"
#include "platform/font_scale.h"
#include "platform/handler_guard.h"
#include "platform/text_box.h"
#include "tests/support/qt_test_support.h"

namespace platform = tallyweave::platform;
using tallyweave::testing::child;
using tallyweave::testing::kMatrixOf2;
using tallyweave::testing::kText;
using tallyweave::testing::kTopList;
using tallyweave::testing::pressCtrlB;
using tallyweave::testing::projectDataFolder;
using tallyweave::testing::RunForm1;
using tallyweave::testing::showAndActivate;
using tallyweave::testing::SizeDialogDriver;

namespace {

// The four items that show command images, in the order of the load.
const char* const kImageItems[] = {"startToolStripMenuItem", "toolStripButton1", "toolStripButton2",
                                   "createTopKeywordListToolStripMenuItem"};

// Whether any pixel of the image has the colour, alpha aside.
bool holds(const QImage& image, const QColor& colour) {
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < pixels.height(); ++y) {
    for (int x = 0; x < pixels.width(); ++x) {
      if (qRed(pixels.pixel(x, y)) == colour.red() &&
          qGreen(pixels.pixel(x, y)) == colour.green() &&
          qBlue(pixels.pixel(x, y)) == colour.blue()) {
        return true;
      }
    }
  }
  return false;
}

// Commands given the way a user gives them: the shortcut, a click on a tool
// button, or a click on an entry of the Tools menu.
using Command = std::function<void(RunForm1&)>;

void pressTheShortcut(RunForm1& form) { QVERIFY(pressCtrlB(form)); }

void clickToolButton(RunForm1& form, const char* name) {
  QVERIFY(showAndActivate(form));
  QTest::mouseClick(
      child<QToolBar>(form, "toolStrip1")->widgetForAction(child<QAction>(form, name)),
      Qt::LeftButton);
}

void chooseToolsEntry(RunForm1& form, const char* name) {
  QVERIFY(showAndActivate(form));
  auto* tools = child<QMenu>(form, "toolsToolStripMenuItem");
  auto* menuBar = child<QMenuBar>(form, "menuStrip1");
  QTest::mouseClick(menuBar, Qt::LeftButton, {},
                    menuBar->actionGeometry(tools->menuAction()).center());
  QTRY_VERIFY(tools->isVisible());
  QTest::mouseClick(tools, Qt::LeftButton, {},
                    tools->actionGeometry(child<QAction>(form, name)).center());
  QTRY_VERIFY(!tools->isVisible());
}

// What a message box showed.
struct ShownBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format = Qt::AutoText;
  bool modal = false;
};

}  // namespace

Q_DECLARE_METATYPE(Command)

class Form1CommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  void init() { recorder_.emplace(); }

  void cleanup() { recorder_.reset(); }

  void runModeIsZeroUntilTheFirstCommand() {
    RunForm1 form(projectDataFolder());
    QCOMPARE(form.mode(), 0);
    QVERIFY(showAndActivate(form));
    QCOMPARE(form.mode(), 0);
    clickToolButton(form, "toolStripButton2");
    QCOMPARE(form.mode(), 2);
  }

  // Every command stores its mode before its run, even when the run then
  // ends at once on an empty "Keyword List" box and changes nothing else.
  void everyRunCommandSetsItsModeFirst_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("mode");
    QTest::newRow("Ctrl+B") << Command(pressTheShortcut) << 1;
    QTest::newRow("first tool button")
        << Command([](RunForm1& form) { clickToolButton(form, "toolStripButton1"); }) << 1;
    QTest::newRow("Create Top Keyword List") << Command([](RunForm1& form) {
      chooseToolsEntry(form, "createTopKeywordListToolStripMenuItem");
    }) << 2;
    QTest::newRow("second tool button")
        << Command([](RunForm1& form) { clickToolButton(form, "toolStripButton2"); }) << 2;
  }

  void everyRunCommandSetsItsModeFirst() {
    QFETCH(Command, command);
    QFETCH(int, mode);
    RunForm1 form(projectDataFolder());
    QVERIFY(showAndActivate(form));
    SizeDialogDriver dialogs;
    // The other mode first, so that the command has to change it.
    clickToolButton(form, mode == 1 ? "toolStripButton2" : "toolStripButton1");
    QCOMPARE(form.mode(), 3 - mode);

    command(form);
    QCOMPARE(form.mode(), mode);
    QCOMPARE(dialogs.opened(), 0);
    QCOMPARE(form.store().keywordSets.size(), std::size_t{0});
    QVERIFY(!form.store().rankedKeywords.has_value());
    QCOMPARE(child<QLabel>(form, "toolStripStatusLabel5")->text(), QStringLiteral("0x0"));
    QCOMPARE(child<platform::TextBox>(form, "textBox2")->text(), QString());
    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
  }

  void topListThenTheFirstToolButtonGivesAMatrix() {
    RunForm1 form(projectDataFolder());
    QVERIFY(showAndActivate(form));
    SizeDialogDriver dialogs;
    dialogs.accept(2);
    child<platform::TextBox>(form, "textBox1")->setText(kText);

    chooseToolsEntry(form, "createTopKeywordListToolStripMenuItem");
    QCOMPARE(child<platform::TextBox>(form, "textBox2")->text(), kTopList);
    QCOMPARE(dialogs.opened(), 0);

    clickToolButton(form, "toolStripButton1");
    QCOMPARE(form.mode(), 1);
    QCOMPARE(dialogs.opened(), 1);
    QCOMPARE(dialogs.lastLabel(),
             QStringLiteral("Found 3 unique keywords.\n\nPlease choose the size of the keyword "
                            "matrix."));
    QCOMPARE(child<platform::TextBox>(form, "textBox2")->text(), kMatrixOf2);
    QCOMPARE(child<QLabel>(form, "toolStripStatusLabel5")->text(), QStringLiteral("2x2"));
    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
  }

  void aboutBox() {
    RunForm1 form(projectDataFolder());
    QVERIFY(showAndActivate(form));
    ShownBox shown;
    bool found = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || found) {
        return;
      }
      found = true;
      shown = {box->windowTitle(),     box->text(),       box->icon(),
               box->standardButtons(), box->textFormat(), box->isModal()};
      QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    watcher.start(5);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_A);
    QTRY_VERIFY(found);

    QCOMPARE(shown.title, QStringLiteral("Tallyweave v1.21"));
    QCOMPARE(shown.icon, QMessageBox::Information);
    QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(shown.format, Qt::PlainText);
    QVERIFY(shown.modal);
    // Seven lines: the name and version, the description, an empty line, the
    // author and the web address, an empty line and the copyright.
    const QStringList lines = shown.text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 7);
    QCOMPARE(
        lines.mid(0, 3),
        (QStringList{"Tallyweave v1.21", "A simple keyword CSV to keyword matrix converter", ""}));
    QVERIFY(!lines[3].isEmpty());
    QVERIFY(lines[4].startsWith(QLatin1String("https://")));
    QCOMPARE(lines[5], QString());
    QVERIFY(lines[6].startsWith(QLatin1String("Copyright")));
    QVERIFY(!shown.text.contains(QLatin1Char('\r')));
    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
  }

  // The load stops at a file that is missing or does not decode: what came
  // before stays set, nothing after it is loaded, the error reaches the
  // report with the file's path and the reason, and the window works on.
  void loadStopsAtAFileThatFails_data() {
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("broken");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<QList<bool>>("images");
    QTest::addColumn<QString>("failingFile");
    QTest::addColumn<QStringList>("heldStreams");

    const QStringList all{"matrix.png", "matrix.png", "list.png", "list.png"};
    QTest::newRow("all three files") << QString() << QString() << true
                                     << QList<bool>{true, true, true, true} << QString() << all;
    QTest::newRow("appimage.ico missing")
        << "appimage.ico" << QString() << false << QList<bool>{false, false, false, false}
        << "appimage.ico" << QStringList{};
    QTest::newRow("matrix.png missing")
        << "matrix.png" << QString() << true << QList<bool>{false, false, false, false}
        << "matrix.png" << QStringList{};
    QTest::newRow("list.png missing")
        << "list.png" << QString() << true << QList<bool>{true, true, false, false} << "list.png"
        << QStringList{"matrix.png", "matrix.png"};
    QTest::newRow("appimage.ico not an icon")
        << QString() << "appimage.ico" << false << QList<bool>{false, false, false, false}
        << "appimage.ico" << QStringList{};
    QTest::newRow("list.png not an image")
        << QString() << "list.png" << true << QList<bool>{true, true, false, false} << "list.png"
        << QStringList{"matrix.png", "matrix.png"};
  }

  void loadStopsAtAFileThatFails() {
    QFETCH(QString, missing);
    QFETCH(QString, broken);
    QFETCH(bool, icon);
    QFETCH(QList<bool>, images);
    QFETCH(QString, failingFile);
    QFETCH(QStringList, heldStreams);

    QTemporaryDir data;
    QVERIFY(data.isValid());
    for (const char* name : {"appimage.ico", "matrix.png", "list.png"}) {
      QVERIFY(QFile::copy(projectDataFolder() + QLatin1String(name),
                          data.filePath(QLatin1String(name))));
    }
    if (!missing.isEmpty()) {
      QVERIFY(QFile::remove(data.filePath(missing)));
    }
    if (!broken.isEmpty()) {
      QFile file(data.filePath(broken));
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write("This is text, not a picture.\n");
    }

    RunForm1 form(data.path() + QLatin1Char('/'));
    QVERIFY(showAndActivate(form));

    QCOMPARE(form.testAttribute(Qt::WA_SetWindowIcon), icon);
    QCOMPARE(!form.windowIcon().isNull(), icon);
    QList<bool> shownImages;
    for (const char* item : kImageItems) {
      shownImages << !child<QAction>(form, item)->icon().isNull();
    }
    QCOMPARE(shownImages, images);
    QStringList streams;
    for (const QFile* stream : form.findChildren<QFile*>()) {
      QVERIFY(stream->isOpen());
      QVERIFY(stream->openMode() == QIODevice::ReadOnly);
      streams << QFileInfo(stream->fileName()).fileName();
    }
    QCOMPARE(streams, heldStreams);
    if (failingFile.isEmpty()) {
      QCOMPARE(recorder_->messages(), std::vector<std::string>{});
    } else {
      QCOMPARE(recorder_->messages().size(), std::size_t{1});
      const QString error = QString::fromStdString(recorder_->messages().front());
      const QString path = data.path() + QLatin1Char('/') + failingFile;
      QVERIFY2(
          error.startsWith(QStringLiteral("The image file \"%1\" could not be loaded: ").arg(path)),
          qPrintable(error));
      QVERIFY2(!error.endsWith(QLatin1String(": ")), qPrintable(error));
    }

    // The window works on with whatever was loaded.
    child<platform::TextBox>(form, "textBox1")->setText(kText);
    clickToolButton(form, "toolStripButton2");
    QCOMPARE(child<platform::TextBox>(form, "textBox2")->text(), kTopList);
  }

  // The command images are drawn at twice their size on screen: each item
  // shows its file pixel for pixel at a display scale of 2, and the tool bar
  // keeps its images at 16 x 16 whatever the font, which would otherwise
  // squeeze or stretch them.
  void imagesAreSharpAtEitherScaleWhateverTheFont() {
    const QFont font = QApplication::font();
    const auto restoreFont = qScopeGuard([&font] { QApplication::setFont(font); });
    QFont larger = font;
    larger.setPointSizeF(font.pointSizeF() * 2);
    QApplication::setFont(larger);
    RunForm1 form(projectDataFolder());
    QVERIFY(platform::FontScale(form.font()).size(16, 16) != QSize(16, 16));
    QVERIFY(showAndActivate(form));

    QCOMPARE(child<QToolBar>(form, "toolStrip1")->iconSize(), QSize(16, 16));
    const char* const files[] = {"matrix.png", "matrix.png", "list.png", "list.png"};
    for (std::size_t i = 0; i < std::size(kImageItems); ++i) {
      const QIcon icon = child<QAction>(form, kImageItems[i])->icon();
      QImage file = QImage(projectDataFolder() + QLatin1String(files[i]))
                        .convertToFormat(QImage::Format_ARGB32);
      QCOMPARE(file.size(), QSize(32, 32));
      file.setDevicePixelRatio(2.0);
      const QPixmap atTwice = icon.pixmap(QSize(16, 16), 2.0);
      QCOMPARE(atTwice.deviceIndependentSize(), QSizeF(16, 16));
      QCOMPARE(atTwice.toImage().convertToFormat(QImage::Format_ARGB32), file);
      QCOMPARE(icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    }
    QCOMPARE(recorder_->messages(), std::vector<std::string>{});
  }

  // A magenta pixel in a command image turns transparent on the tool button
  // and shows as magenta in the menu entry of the same file.
  void magentaIsTransparentOnTheToolBarOnly() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    for (const char* name : {"appimage.ico", "list.png"}) {
      QVERIFY(QFile::copy(projectDataFolder() + QLatin1String(name),
                          data.filePath(QLatin1String(name))));
    }
    // The left half magenta, the right half a green that nothing else in the
    // window has, so that the image is known to be on screen.
    const QColor magenta(255, 0, 255);
    const QColor green(0, 200, 0);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(green);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 16; ++x) {
        image.setPixelColor(x, y, magenta);
      }
    }
    QVERIFY(image.save(data.filePath(QStringLiteral("matrix.png")), "PNG"));

    RunForm1 form(data.path() + QLatin1Char('/'));
    QVERIFY(showAndActivate(form));
    QCOMPARE(recorder_->messages(), std::vector<std::string>{});

    auto* toolBar = child<QToolBar>(form, "toolStrip1");
    const QImage button =
        toolBar->widgetForAction(child<QAction>(form, "toolStripButton1"))->grab().toImage();
    QVERIFY(holds(button, green));
    QVERIFY(!holds(button, magenta));

    auto* tools = child<QMenu>(form, "toolsToolStripMenuItem");
    auto* menuBar = child<QMenuBar>(form, "menuStrip1");
    QTest::mouseClick(menuBar, Qt::LeftButton, {},
                      menuBar->actionGeometry(tools->menuAction()).center());
    QTRY_VERIFY(tools->isVisible());
    const QImage menu = tools->grab().toImage();
    tools->close();
    QVERIFY(holds(menu, green));
    QVERIFY(holds(menu, magenta));
  }

  // The program loads from the folder "data" beside its executable, joined
  // to the executable's folder as plain text: that folder already ends in a
  // separator, so the path holds a doubled one.
  void loadLooksBesideTheExecutable() {
    const QString icon = QCoreApplication::applicationDirPath() + "//data/appimage.ico";
    if (QFileInfo(icon).dir().exists()) {
      QSKIP("A data folder lies beside the test");
    }
    RunForm1 form;
    QVERIFY(showAndActivate(form));
    QCOMPARE(recorder_->messages().size(), std::size_t{1});
    const QString error = QString::fromStdString(recorder_->messages().front());
    QVERIFY2(error.contains(QLatin1Char('"') + icon + QLatin1Char('"')), qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("No such file or directory")), qPrintable(error));
  }

 private:
  std::optional<tallyweave::testing::ErrorRecorder> recorder_;
};

QTEST_MAIN(Form1CommandsTest)
#include "form1_commands_test.moc"
