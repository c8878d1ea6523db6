#include "ui/form1.h"

#include <QAction>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/keyword_matrix.h"
#include "core/memory_budget.h"
#include "core/ranking.h"
#include "core/text_buffer.h"
#include "core/top_keyword_list.h"
#include "platform/allocator_policy.h"
#include "platform/application.h"
#include "platform/dialog.h"
#include "platform/font_scale.h"
#include "platform/handler_guard.h"
#include "platform/item_image.h"
#include "platform/shortcut_keys.h"
#include "platform/split_container.h"
#include "platform/status_strip.h"
#include "platform/text_box.h"
#include "ui/form2.h"
#include "ui/run_memory.h"

namespace tallyweave {
namespace {

constexpr qint64 kTextBoxMaxLength = 999'999'999;
constexpr qreal kCommandImagePixelRatio = 2.0;

// A group box whose one child fills it, 3 units from its left, right and
// bottom edges and below its caption.
void fillGroupBox(QGroupBox& group, QWidget& child, const platform::FontScale& scale) {
  auto* layout = new QVBoxLayout(&group);
  layout->setContentsMargins(scale.x(3), scale.y(3), scale.x(3), scale.y(3));
  layout->addWidget(&child);
}

void configureTextBox(platform::TextBox& box, const QString& name, const QString& accessibleName) {
  box.setMaxLength(kTextBoxMaxLength);
  box.setObjectName(name);
  // Qt names a control for screen readers only from a buddy label; the group
  // box's caption names the box instead.
  box.setAccessibleName(accessibleName);
}

// Plain decimal digits, the same in every locale: QString::number does not
// follow the locale, as QLocale::toString would.
QString decimal(std::int64_t number) { return QString::number(number); }

[[noreturn]] void throwLoadError(const QString& path, const QString& reason) {
  throw std::runtime_error(QStringLiteral("The image file \"%1\" could not be loaded: %2")
                               .arg(path, reason)
                               .toStdString());
}

// Opens an existing file for reading only. Other programs may read it at the
// same time: Linux takes no lock for reading.
std::unique_ptr<QFile> openForReading(const QString& path) {
  auto file = std::make_unique<QFile>(path);
  if (!file->open(QIODevice::ReadOnly)) {
    throwLoadError(path, file->errorString());
  }
  return file;
}

// Reads the whole icon file at once and decodes every image that it holds,
// so that the window system can pick the size it shows.
QIcon loadIcon(const QString& path) {
  const std::unique_ptr<QFile> file = openForReading(path);
  QByteArray content = file->readAll();
  if (file->error() != QFileDevice::NoError) {
    throwLoadError(path, file->errorString());
  }
  QBuffer buffer(&content);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  QIcon icon;
  const int count = std::max(reader.imageCount(), 1);
  for (int index = 0; index < count; ++index) {
    if (index > 0 && !reader.jumpToImage(index)) {
      break;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
      break;
    }
    icon.addPixmap(QPixmap::fromImage(image));
  }
  if (icon.isNull()) {
    throwLoadError(path, reader.errorString());
  }
  return icon;
}

}  // namespace

Form1::Form1(QWidget* parent) : QMainWindow(parent) { InitializeComponent(); }

void Form1::InitializeComponent() {
  // Every control is made with the window as its parent, so that the window
  // owns it from the start; the steps below then move each to its place.
  statusStrip1 = new platform::StatusStrip(this);
  toolStripStatusLabel9 = new QLabel(this);
  toolStripStatusLabel10 = new QLabel(this);
  toolStripStatusLabel12 = new QLabel(this);
  toolStripStatusLabel8 = new QLabel(this);
  toolStripStatusLabel6 = new QLabel(this);
  toolStripStatusLabel7 = new QLabel(this);
  toolStripStatusLabel1 = new QLabel(this);
  toolStripStatusLabel2 = new QLabel(this);
  toolStripStatusLabel3 = new QLabel(this);
  toolStripStatusLabel4 = new QLabel(this);
  toolStripStatusLabel5 = new QLabel(this);
  menuStrip1 = new QMenuBar(this);
  fileToolStripMenuItem = new QMenu(this);
  exitToolStripMenuItem = new QAction(this);
  toolsToolStripMenuItem = new QMenu(this);
  startToolStripMenuItem = new QAction(this);
  toolStripMenuItem1 = new QAction(this);
  createTopKeywordListToolStripMenuItem = new QAction(this);
  helpToolStripMenuItem = new QMenu(this);
  aboutToolStripMenuItem = new QAction(this);
  splitContainer1 = new platform::SplitContainer(this);
  groupBox1 = new QGroupBox(this);
  textBox1 = new platform::TextBox(this);
  groupBox2 = new QGroupBox(this);
  textBox2 = new platform::TextBox(this);
  toolStrip1 = new QToolBar(this);
  toolStripButton1 = new QAction(this);
  toolStripSeparator1 = new QAction(this);
  toolStripButton2 = new QAction(this);

  const platform::FontScale scale(font());

  // The status bar: the status text at the left, the figures of the last run
  // at the right, and a stretching label between them.
  statusStrip1->setObjectName(QStringLiteral("statusStrip1"));
  statusStrip1->setMargins(scale.x(1), scale.x(14));
  statusStrip1->setLabelPadding(scale.x(2));
  const auto addStatusLabel = [&](QLabel* label, const char* name, const QString& text,
                                  bool spring) {
    label->setObjectName(QLatin1String(name));
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    statusStrip1->addLabel(label, spring);
  };
  addStatusLabel(toolStripStatusLabel9, "toolStripStatusLabel9", tr("Status:"), false);
  addStatusLabel(toolStripStatusLabel10, "toolStripStatusLabel10", tr("Ready"), false);
  addStatusLabel(toolStripStatusLabel12, "toolStripStatusLabel12", QString(), true);
  addStatusLabel(toolStripStatusLabel8, "toolStripStatusLabel8", tr("Number of keyword sets:"),
                 false);
  addStatusLabel(toolStripStatusLabel6, "toolStripStatusLabel6", QStringLiteral("0"), false);
  addStatusLabel(toolStripStatusLabel7, "toolStripStatusLabel7", QStringLiteral("|"), false);
  addStatusLabel(toolStripStatusLabel1, "toolStripStatusLabel1",
                 tr("Total number of unique keywords:"), false);
  addStatusLabel(toolStripStatusLabel2, "toolStripStatusLabel2", QStringLiteral("0"), false);
  addStatusLabel(toolStripStatusLabel3, "toolStripStatusLabel3", QStringLiteral("|"), false);
  addStatusLabel(toolStripStatusLabel4, "toolStripStatusLabel4", tr("Matrix size:"), false);
  addStatusLabel(toolStripStatusLabel5, "toolStripStatusLabel5", QStringLiteral("0x0"), false);

  // The menu bar. It stays inside the window on every desktop, above the tool
  // bar, rather than moving to a global menu.
  menuStrip1->setObjectName(QStringLiteral("menuStrip1"));
  menuStrip1->setNativeMenuBar(false);
  menuStrip1->setContextMenuPolicy(Qt::PreventContextMenu);
  menuStrip1->addMenu(fileToolStripMenuItem);
  menuStrip1->addMenu(toolsToolStripMenuItem);
  menuStrip1->addMenu(helpToolStripMenuItem);

  fileToolStripMenuItem->setObjectName(QStringLiteral("fileToolStripMenuItem"));
  fileToolStripMenuItem->setTitle(tr("&File"));
  fileToolStripMenuItem->addAction(exitToolStripMenuItem);

  exitToolStripMenuItem->setObjectName(QStringLiteral("exitToolStripMenuItem"));
  exitToolStripMenuItem->setShortcut(platform::toKeySequence(platform::keys::kAltF4));
  exitToolStripMenuItem->setText(tr("&Exit"));
  connectClick(exitToolStripMenuItem, &Form1::exitToolStripMenuItem_Click);

  toolsToolStripMenuItem->setObjectName(QStringLiteral("toolsToolStripMenuItem"));
  toolsToolStripMenuItem->setTitle(tr("&Tools"));
  toolsToolStripMenuItem->addAction(startToolStripMenuItem);
  toolsToolStripMenuItem->addAction(toolStripMenuItem1);
  toolsToolStripMenuItem->addAction(createTopKeywordListToolStripMenuItem);

  startToolStripMenuItem->setObjectName(QStringLiteral("startToolStripMenuItem"));
  startToolStripMenuItem->setShortcut(platform::toKeySequence(platform::keys::kControlB));
  startToolStripMenuItem->setText(tr("&Create Keyword Frequency Matrix"));
  connectClick(startToolStripMenuItem, &Form1::startToolStripMenuItem_Click);

  toolStripMenuItem1->setObjectName(QStringLiteral("toolStripMenuItem1"));
  toolStripMenuItem1->setSeparator(true);

  createTopKeywordListToolStripMenuItem->setObjectName(
      QStringLiteral("createTopKeywordListToolStripMenuItem"));
  createTopKeywordListToolStripMenuItem->setText(tr("Create Top Keyword List"));
  connectClick(createTopKeywordListToolStripMenuItem,
               &Form1::createTopKeywordListToolStripMenuItem_Click);

  helpToolStripMenuItem->setObjectName(QStringLiteral("helpToolStripMenuItem"));
  helpToolStripMenuItem->setTitle(tr("&Help"));
  helpToolStripMenuItem->addAction(aboutToolStripMenuItem);

  aboutToolStripMenuItem->setObjectName(QStringLiteral("aboutToolStripMenuItem"));
  aboutToolStripMenuItem->setText(tr("&About Tallyweave"));
  connectClick(aboutToolStripMenuItem, &Form1::aboutToolStripMenuItem_Click);

  // The work area. The splitter is placed only once the container has its
  // full size, so that the left pane's share of the width is 460 of 1003.
  splitContainer1->setObjectName(QStringLiteral("splitContainer1"));
  splitContainer1->setSplitterWidth(scale.x(4));
  splitContainer1->setPanel1MinSize(scale.x(25));
  splitContainer1->setPanel2MinSize(scale.x(25));
  splitContainer1->setSplitterIncrement(scale.x(8));
  splitContainer1->panel1()->layout()->addWidget(groupBox1);
  splitContainer1->panel2()->layout()->addWidget(groupBox2);
  splitContainer1->resize(scale.size(1003, 513));
  splitContainer1->setSplitterDistance(scale.x(460));

  groupBox1->setObjectName(QStringLiteral("groupBox1"));
  groupBox1->setTitle(tr("Keyword List"));
  fillGroupBox(*groupBox1, *textBox1, scale);
  configureTextBox(*textBox1, QStringLiteral("textBox1"), tr("Keyword List"));

  groupBox2->setObjectName(QStringLiteral("groupBox2"));
  groupBox2->setTitle(tr("Output"));
  fillGroupBox(*groupBox2, *textBox2, scale);
  configureTextBox(*textBox2, QStringLiteral("textBox2"), tr("Output"));

  // The tab stops, in order: the "Keyword List" box, the splitter, the
  // "Output" box; the bars and the group boxes take no focus from Tab.
  setTabOrder(textBox1, splitContainer1->splitter());
  setTabOrder(splitContainer1->splitter(), textBox2);

  // The tool bar: both buttons show image and text, and turn magenta
  // transparent in the images they are given. Qt makes the tool bar's widget
  // for an item when the item is added, so each item is configured first.
  toolStrip1->setObjectName(QStringLiteral("toolStrip1"));
  toolStrip1->setMovable(false);
  toolStrip1->setFloatable(false);
  toolStrip1->setContextMenuPolicy(Qt::PreventContextMenu);
  toolStrip1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Qt's sizes are independent of the display's pixels; scaled by the font,
  // the images would be squeezed or stretched out of their pixel grid.
  toolStrip1->setIconSize(QSize(16, 16));
  connect(toolStrip1, &QToolBar::actionTriggered, this,
          platform::guarded([this](QAction*) { toolStrip1_ItemClicked(); }));

  toolStripButton1->setObjectName(QStringLiteral("toolStripButton1"));
  toolStripButton1->setText(tr("&Create Keyword Frequency Matrix"));
  // An icon text of its own keeps the ampersand as the button's access key;
  // the one Qt derives from the text drops it.
  toolStripButton1->setIconText(toolStripButton1->text());
  platform::setImageTransparentColor(*toolStripButton1, Qt::magenta);
  connectClick(toolStripButton1, &Form1::toolStripButton1_Click);
  toolStrip1->addAction(toolStripButton1);

  toolStripSeparator1->setObjectName(QStringLiteral("toolStripSeparator1"));
  toolStripSeparator1->setSeparator(true);
  toolStrip1->addAction(toolStripSeparator1);

  toolStripButton2->setObjectName(QStringLiteral("toolStripButton2"));
  toolStripButton2->setText(tr("Create Top Keyword List"));
  platform::setImageTransparentColor(*toolStripButton2, Qt::magenta);
  connectClick(toolStripButton2, &Form1::toolStripButton2_Click);
  toolStrip1->addAction(toolStripButton2);

  // The window. QMainWindow places its bars by their roles, whatever the
  // order in which they are added: the menu bar at the top, the tool bar below
  // it, the status bar at the bottom and the work area, 3 units below the tool
  // bar, in between.
  auto* workArea = new QWidget(this);
  workArea->setObjectName(QStringLiteral("workArea"));
  auto* workAreaLayout = new QVBoxLayout(workArea);
  workAreaLayout->setContentsMargins(0, scale.y(3), 0, 0);
  workAreaLayout->setSpacing(0);
  workAreaLayout->addWidget(splitContainer1);
  resize(scale.size(1003, 587));
  addToolBar(Qt::TopToolBarArea, toolStrip1);
  setCentralWidget(workArea);
  setStatusBar(statusStrip1);
  setMenuBar(menuStrip1);
  setObjectName(QStringLiteral("Form1"));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen->availableGeometry())
             .topLeft());
  }
  setWindowTitle(tr("Tallyweave"));
  // The first tab stop takes the focus when the window is first activated.
  textBox1->setFocus(Qt::OtherFocusReason);
}

void Form1::connectClick(QAction* item, void (Form1::*handler)()) {
  connect(item, &QAction::triggered, this,
          platform::guarded([this, handler](bool) { (this->*handler)(); }));
}

void Form1::showEvent(QShowEvent* event) {
  platform::guardHandler([&] {
    QMainWindow::showEvent(event);
    // Load comes once, just before the window is shown for the first time.
    if (!loaded_ && !event->spontaneous()) {
      loaded_ = true;
      platform::guardHandler([this] { Form1_Load(); });
    }
  });
}

QString Form1::dataFolderPath() const {
  // Joined as plain text, with no normalisation: the executable's folder
  // already ends in a separator, and the doubled one is harmless.
  return platform::executableDirectory() + QStringLiteral("/data/");
}

void Form1::Form1_Load() {
  // Each load stands on its own; a file that is missing or does not decode
  // stops the load there and leaves the images set so far in place.
  const QString folder = dataFolderPath();
  setWindowIcon(loadIcon(folder + QStringLiteral("appimage.ico")));

  // Each command image is read through a stream of its own, which the window
  // keeps open, shared for reading, as long as the image exists.
  const auto loadCommandImage = [this, &folder](QAction& item, const QString& name) {
    const QString path = folder + name;
    std::unique_ptr<QFile> stream = openForReading(path);
    QImageReader reader(stream.get());
    QImage image = reader.read();
    if (image.isNull()) {
      throwLoadError(path, reader.errorString());
    }
    // The images are drawn at twice the size that they take on screen, so
    // that they stay sharp on a display scaled to 200 %.
    image.setDevicePixelRatio(kCommandImagePixelRatio);
    platform::setItemImage(item, image);
    stream->setParent(this);
    stream.release();
  };
  loadCommandImage(*startToolStripMenuItem, QStringLiteral("matrix.png"));
  loadCommandImage(*toolStripButton1, QStringLiteral("matrix.png"));
  loadCommandImage(*toolStripButton2, QStringLiteral("list.png"));
  loadCommandImage(*createTopKeywordListToolStripMenuItem, QStringLiteral("list.png"));
}

void Form1::exitToolStripMenuItem_Click() {
  if (platform::isMessageLoopRunning()) {
    platform::exitApplication();
  } else {
    platform::exitProcess(1);
  }
}

void Form1::startToolStripMenuItem_Click() {
  runMode = 1;
  calcularMatriz();
}

void Form1::createTopKeywordListToolStripMenuItem_Click() {
  runMode = 2;
  calcularMatriz();
}

void Form1::aboutToolStripMenuItem_Click() {
  const QString caption = QStringLiteral("Tallyweave v1.21");
  QMessageBox box(QMessageBox::Information, caption,
                  caption + QStringLiteral("\n"
                                           "A simple keyword CSV to keyword matrix converter\n"
                                           "\n"
                                           "Written by the Tallyweave developers\n"
                                           "https://tallyweave.example.org/\n"
                                           "\n"
                                           "Copyright (C) 2026 the Tallyweave developers"),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void Form1::toolStrip1_ItemClicked() {}

void Form1::toolStripButton1_Click() {
  runMode = 1;
  calcularMatriz();
}

void Form1::toolStripButton2_Click() {
  runMode = 2;
  calcularMatriz();
}

void Form1::processPendingEvents() { platform::processPendingEvents(); }

std::uint64_t Form1::reusableMemoryBytes() const {
  return platform::allocatorFreeBytes() + reusableBytes(keywordStore_);
}

void Form1::calcularMatriz() {
  // An empty box ends the run with nothing changed.
  const qint64 length = textBox1->textLength();
  if (length == 0) {
    return;
  }
  const std::uint64_t thisRun = ++runsStarted_;
  // The memory that the run may take is read once, and every stage checks
  // against it before it allocates: a refusal leaves the run as a failure,
  // before the kernel could kill the program with the user's text in it.
  // Memory that the program keeps from earlier runs serves this one first,
  // so it counts as available beside the machine's figure.
  MemoryBudget budget = MemoryBudget::forRun(reusableMemoryBytes());
  // Parsing empties the four lists first in any case; emptying them before
  // the box is read lets the last run's text go before the new one arrives,
  // so that a paste of gigabytes is not held twice. The box is read into the
  // last run's text buffer where the store held it alone, and its text is
  // handed over to the store rather than copied.
  TextBuffer text = takeReusableText(keywordStore_);
  const std::uint64_t room = text.heldBytes();
  budget.hold(room);
  const std::uint64_t needed = keywordListReadBytes(static_cast<std::uint64_t>(length));
  budget.require(needed > room ? needed - room : 0, MemoryStage::ReadKeywordList);
  textBox1->readText(text);
  const std::uint64_t kept = text.heldBytes();
  budget.hold(kept > room ? kept - room : 0);
  const ParseCounts counts = parseKeywordSets(keywordStore_, std::move(text), &budget);
  toolStripStatusLabel6->setText(decimal(counts.keywordSets));
  toolStripStatusLabel2->setText(decimal(counts.uniqueKeywords));

  if (runMode == 1) {
    Form2 dialog(keywordStore_);
    if (dialog.ShowDialog() == platform::DialogResult::Cancel) {
      return;
    }
  }

  countOccurrences(keywordStore_, &budget);
  // The ranked counts belong to the ranked keywords that the same call put
  // into the store, so they are replaced together.
  rankedCounts = rankKeywords(keywordStore_, &budget);

  if (runMode == 2) {
    // The text is formatted into memory that is not filled first; the
    // allocator keeps it for the next run once the box has its copy.
    TextBuffer list;
    formatTopKeywordList(*keywordStore_.rankedKeywords, *rankedCounts, list, &budget);
    writeOutput(list.view(), budget, MemoryStage::TopKeywordList);
    toolStripStatusLabel5->setText(QStringLiteral("none"));
    return;
  }
  if (runMode != 1) {
    return;
  }

  const std::int32_t shownSize = keywordStore_.matrixSize;
  toolStripStatusLabel5->setText(decimal(shownSize) + QLatin1Char('x') + decimal(shownSize));
  toolStripStatusLabel10->setText(tr("Building keyword matrix, please wait..."));
  // The window still takes input here: a command given while the run was busy
  // runs now, to its end, and may leave another text, ranking or size in the
  // store. That is why everything the build needs is read only after this.
  processPendingEvents();
  // A run nested in that pass has taken and freed memory since the figure was
  // read, and left the store and the "Output" box as they are now; the
  // machine's figure of this moment already counts all of that as in use.
  if (runsStarted_ != thisRun) {
    budget = MemoryBudget::forRun(reusableMemoryBytes());
  }

  // From here until the "Output" box has been written, the window is disabled
  // with the wait cursor; however the build ends, the status, the window and
  // the cursor come back in this order. Disabling takes the focus from the
  // window's controls, so it is handed back to where it was.
  const QPointer<QWidget> focused = focusWidget();
  setEnabled(false);
  platform::showWaitCursor();
  // The guard runs while an exception may be unwinding the stack, where a
  // second exception would end the program, so what the restoring throws is
  // reported instead.
  const auto restore = qScopeGuard([this, focused] {
    platform::guardHandler([this, focused] {
      toolStripStatusLabel10->setText(tr("Ready"));
      setEnabled(true);
      platform::hideWaitCursor();
      if (focused != nullptr && focused->isEnabled()) {
        focused->setFocus(Qt::OtherFocusReason);
      }
    });
  });

  // The build works on copies of what it reads from the store (the first N
  // ranked keywords and the sets, which share the store's text), so that
  // nothing handled in the passes of events below can pull its input away.
  // The copies grow with the input (a start offset for every set), so they
  // are checked as part of the build.
  const std::int32_t n = keywordStore_.matrixSize;
  std::span<const std::u16string> firstRanked;
  if (keywordStore_.rankedKeywords && n > 0) {
    firstRanked = std::span<const std::u16string>(*keywordStore_.rankedKeywords)
                      .first(std::min<std::size_t>(keywordStore_.rankedKeywords->size(),
                                                   static_cast<std::size_t>(n)));
  }
  const std::uint64_t copies =
      rankedCopyBytes(firstRanked) + (keywordStore_.keywordSets.size() + 1) * sizeof(std::uint32_t);
  budget.require(copies, MemoryStage::MatrixBuild, n);
  budget.hold(copies);
  const std::vector<std::u16string> ranked(firstRanked.begin(), firstRanked.end());
  const KeywordSetList sets = keywordStore_.keywordSets;
  const QString progressText = tr("Building keyword matrix, please wait... ");
  const KeywordMatrix matrix = buildKeywordMatrix(
      n, ranked, sets,
      [&](std::int32_t rows) {
        toolStripStatusLabel10->setText(progressText + decimal(matrixProgressPercent(rows, n)) +
                                        QLatin1Char('%'));
        processPendingEvents();
      },
      budget);
  TextBuffer matrixText;
  formatKeywordMatrix(n, ranked, matrix, matrixText, &budget);
  writeOutput(matrixText.view(), budget, MemoryStage::MatrixText, n);
}

void Form1::writeOutput(std::u16string_view text, const MemoryBudget& budget, MemoryStage stage,
                        std::int32_t n) {
  // The box lets go of its old text only while it takes in the new one, so
  // the write is checked first: refused, it leaves the old text in place.
  budget.require(outputBoxWriteBytes(text), stage, n);
  textBox2->setTextUtf16(text);
}

}  // namespace tallyweave
